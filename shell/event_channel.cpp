/*
 * Holds one session's events under one mutex, as a bounded backlog in which each event has a
 * sequence number. publish appends an event, drops the oldest ones past the backlog, then wakes
 * the waiting readers and runs the watcher callbacks. waitAfter sleeps on the condition variable
 * until a newer sequence exists or the channel closes. It then returns every kept event past the
 * reader's mark. formatServerSentEvent turns one event into the text sent on the stream.
 */
#include "shell/event_channel.h"

namespace pelta::shell {

// A zero backlog becomes 1, so the newest event is always kept.
EventChannel::EventChannel(size_t backlog) : backlog_(backlog == 0 ? 1 : backlog) {}

void EventChannel::publish(std::string type, std::string data) {
    {
        std::lock_guard lock(mutex_);
        if (closed_) return;
        // Sequence numbers start at 1 and keep rising while old events are dropped, so a reader
        // that falls more than the backlog behind misses the dropped events without being told.
        events_.push_back(Event{++last_, std::move(type), std::move(data)});
        while (events_.size() > backlog_)
            events_.pop_front();
    }
    // Both wake-ups happen after the lock is released, so a woken reader or a callback that takes
    // this channel's lock does not wait on it.
    changed_.notify_all();
    notifyWatchers();
}

std::vector<Event> EventChannel::waitAfter(uint64_t after, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // The wait ends early on close even when nothing is new. A timeout with nothing newer gives an
    // empty result.
    changed_.wait_for(lock, timeout, [&] { return closed_ || last_ > after; });
    std::vector<Event> out;
    for (const Event& e : events_)
        if (e.sequence > after) out.push_back(e);
    return out;
}

void EventChannel::close() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    changed_.notify_all();
    notifyWatchers();
}

bool EventChannel::closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
}

uint64_t EventChannel::lastSequence() const {
    std::lock_guard lock(mutex_);
    return last_;
}

void EventChannel::attach() {
    std::lock_guard lock(mutex_);
    ++readers_;
}

void EventChannel::detach() {
    std::lock_guard lock(mutex_);
    if (readers_ > 0) --readers_;
}

int EventChannel::readers() const {
    std::lock_guard lock(mutex_);
    return readers_;
}

uint64_t EventChannel::watch(std::function<void()> changed) {
    std::lock_guard lock(mutex_);
    uint64_t id = nextWatcher_++;
    watchers_.emplace(id, std::move(changed));
    return id;
}

void EventChannel::unwatch(uint64_t watcher) {
    std::lock_guard lock(mutex_);
    watchers_.erase(watcher);
}

void EventChannel::notifyWatchers() {
    // The callbacks are copied under the lock and called outside it, so a callback can watch or
    // unwatch. Such a change counts from the next notification.
    std::vector<std::function<void()>> watchers;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [id, w] : watchers_)
            watchers.push_back(w);
    }
    for (const auto& w : watchers)
        w();
}

std::string formatServerSentEvent(const Event& event) {
    // Example: data "a\nb" gives "data: a\ndata: b\n". Empty data still gives one empty "data: "
    // line.
    std::string out = "id: " + std::to_string(event.sequence) + "\nevent: " + event.type + "\n";
    size_t start = 0;
    for (;;) {
        size_t end = event.data.find('\n', start);
        out += "data: ";
        out.append(event.data, start, end == std::string::npos ? std::string::npos : end - start);
        out += '\n';
        if (end == std::string::npos) break;
        start = end + 1;
    }
    out += '\n';
    return out;
}

}  // namespace pelta::shell
