/*
 * Runs one session's tasks on a single thread that takes them in order from a deque guarded by
 * mutex_ and woken through wake_. Other threads queue work with post(), which stamps it with the
 * poster's UiTaskTag. The framework's posts reach postOwn() through a Gate and are stamped
 * kOwnWorkTag. run() is the thread's main loop; serveUntil() is a nested loop, called from inside
 * a task, that takes only admitted tasks. stop() sets the stopping_ flag that ends both loops.
 */
#include "shell/ui_thread.h"

#include <algorithm>
#include <memory>

#include "framework/thread_tasks.h"
#include "shell/apartment.h"

namespace pelta::shell {

// Work for the thread from the framework's other threads comes through this
// gate, which outlives the thread and is shut when the thread goes.
struct UiThread::Gate {
    std::mutex mutex;
    UiThread* thread = nullptr;
};

// gate_ is set before the thread starts, because the thread's first step copies it into a
// weak_ptr.
UiThread::UiThread() : gate_(std::make_shared<Gate>()) {
    gate_->thread = this;
    thread_ = std::thread([this] {
        std::weak_ptr<Gate> gate = gate_;
        // The poster reaches the UiThread only through the weak gate under its mutex, so once the
        // gate is gone or the destructor has cleared its pointer it answers false instead of
        // calling into a destroyed object.
        fw::setThreadPoster([gate](std::function<void()> task) {
            auto g = gate.lock();
            if (!g) return false;
            std::lock_guard lock(g->mutex);
            return g->thread && g->thread->postOwn(std::move(task));
        });
        run();
        fw::setThreadPoster({});
    });
    // id_ is what isCurrent() compares against; call() and stop() depend on it to avoid waiting on
    // the thread from the thread itself.
    id_ = thread_.get_id();
}

UiThread::~UiThread() {
    stop();  // never destroyed on its own thread: owners release from outside
    // Cleared under the gate's mutex after the join, so a poster still running either finished its
    // postOwn first or now sees null.
    std::lock_guard lock(gate_->mutex);
    gate_->thread = nullptr;
}

namespace {
// Per-thread and 0 while no UiTaskTag is alive on that thread.
thread_local int64_t t_tag = 0;
}

// Nesting restores the outer tag: a tag of 7 inside a tag of 3 posts with 7, then with 3 again
// once the inner one ends.
UiTaskTag::UiTaskTag(int64_t tag) : previous_(t_tag) {
    t_tag = tag;
}

UiTaskTag::~UiTaskTag() {
    t_tag = previous_;
}

int64_t UiTaskTag::current() noexcept {
    return t_tag;
}

bool UiThread::post(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return false;
        // The tag is read from the posting thread at enqueue time, not from the UI thread.
        tasks_.push_back(Task{t_tag, std::move(task)});
    }
    wake_.notify_one();
    return true;
}

bool UiThread::postOwn(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return false;
        tasks_.push_back(Task{kOwnWorkTag, std::move(task)});
    }
    wake_.notify_all();
    return true;
}

bool UiThread::stopped() const {
    std::lock_guard lock(mutex_);
    return stopping_;
}

void UiThread::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    // Joining from the thread itself would throw resource_deadlock_would_occur, so the join is
    // skipped there.
    if (thread_.joinable() && !isCurrent()) thread_.join();
}

void UiThread::run() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
            // stopping_ wins over a non-empty queue: the remaining tasks are dropped, not run.
            if (stopping_) {
                // Dropping a packaged task's wrapper breaks its promise, which
                // its caller sees as a broken_promise future_error.
                tasks_.clear();
                return;
            }
            task = std::move(tasks_.front().run);
            tasks_.pop_front();
        }
        // The apartment is taken only after the queue lock is released, and it is held for the
        // task alone.
        ApartmentScope apartment;
        task();
    }
}

bool UiThread::serveUntil(const std::function<bool()>& done,
                          const std::function<bool(int64_t tag)>& admit,
                          const std::function<void()>& afterOwnWork) {
    for (;;) {
        std::function<void()> task;
        bool own = false;
        {
            // Released first and taken back last: never wait for the
            // apartment while holding the queue.
            ApartmentRelease letOthersRun;
            std::unique_lock lock(mutex_);
            // This takes the first task in queue order that is own work or carries an admitted
            // tag. With a queue of tags [3, -1, 7] and admit taking only 7, the -1 task is picked
            // first and the 3 stays queued.
            auto admitted = [&] {
                return std::find_if(tasks_.begin(), tasks_.end(), [&](const Task& t) {
                    return t.tag == kOwnWorkTag || admit(t.tag);
                });
            };
            // done() is asked under the queue lock at every wake, so its state must be set before
            // wake() is called.
            wake_.wait(lock, [&] { return stopping_ || done() || admitted() != tasks_.end(); });
            if (stopping_) return false;
            if (done()) return true;
            auto it = admitted();
            own = it->tag == kOwnWorkTag;
            task = std::move(it->run);
            tasks_.erase(it);
        }
        task();
        // Runs outside the queue lock, after each own-work task but not after admitted tagged
        // ones.
        if (own && afterOwnWork) afterOwnWork();
    }
}

void UiThread::wake() {
    { std::lock_guard lock(mutex_); }
    wake_.notify_all();
}

}  // namespace pelta::shell
