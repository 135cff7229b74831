// The register of the live objects of one kind (form extenders, grids ...):
// each object enters when it is made and leaves when it is destroyed, noted
// with the thread that made it. Screens live on one user-interface thread,
// and a host with several (the web shell, one per browser session) looks
// only at its own thread's objects, which no other thread can destroy
// meanwhile. Threads are told apart by a number never given twice: the
// system reuses an ended thread's id, and a new session's thread must not
// find what an ended one left. Lookups answer copies taken under the lock, so an object may
// leave, or another enter, while the caller walks an answer.
#pragma once

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <vector>

namespace pelta {
class Object;
}

namespace pelta::fw {

// The calling thread's number: unique in the process, never reused.
uint64_t threadSerial() noexcept;

// T answers owner(), the object it serves (see ExtenderBase).
template <class T>
class LiveRegistry {
public:
    // The process-wide register of T. Never destroyed: screens may still
    // release their objects while the process ends.
    static LiveRegistry& shared() {
        static auto* registry = new LiveRegistry;
        return *registry;
    }

    // Enters `object` with the calling thread.
    void add(T* object) {
        std::lock_guard lock(mutex_);
        entries_.push_back(Entry{object, threadSerial()});
    }
    void remove(T* object) {
        std::lock_guard lock(mutex_);
        std::erase_if(entries_, [&](const Entry& e) { return e.object == object; });
    }

    // The objects made on the calling thread, in the order they were made.
    std::vector<T*> ofThread() const {
        const auto self = threadSerial();
        return select([&](const Entry& e) { return e.thread == self; });
    }
    // The objects made on the calling thread for `owner`, in the order they
    // were made; none for a null owner.
    std::vector<T*> ofOwner(const pelta::Object* owner) const {
        if (!owner) return {};
        const auto self = threadSerial();
        return select(
            [&](const Entry& e) { return e.thread == self && e.object->owner() == owner; });
    }
    // The first object made for `owner` on any thread; null when there is
    // none or `owner` is null.
    T* firstOfOwner(const pelta::Object* owner) const {
        if (!owner) return nullptr;
        std::lock_guard lock(mutex_);
        auto it = std::find_if(entries_.begin(), entries_.end(),
                               [&](const Entry& e) { return e.object->owner() == owner; });
        return it == entries_.end() ? nullptr : it->object;
    }

private:
    struct Entry {
        T* object;
        uint64_t thread;
    };

    template <class Keep>
    std::vector<T*> select(Keep keep) const {
        std::vector<T*> out;
        std::lock_guard lock(mutex_);
        for (const Entry& e : entries_)
            if (keep(e)) out.push_back(e.object);
        return out;
    }

    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};

}  // namespace pelta::fw
