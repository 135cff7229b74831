/*
 * Gives each thread a place where other threads can hand it work: the host's poster when one was
 * set, otherwise a queue of the thread's own, created on first use, that only runThreadTasks,
 * called on that thread, empties.
 */
#include "framework/thread_tasks.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

namespace pelta::fw {

namespace {

struct OwnQueue {
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<std::function<void()>> tasks;
};

struct ThreadState {
    ThreadPoster poster;
    std::shared_ptr<OwnQueue> queue = std::make_shared<OwnQueue>();
};

ThreadState& state() {
    thread_local ThreadState s;
    return s;
}

}  // namespace

void setThreadPoster(ThreadPoster poster) {
    state().poster = std::move(poster);
}

ThreadPoster currentThreadPoster() {
    ThreadState& s = state();
    if (s.poster) return s.poster;
    // A queue that outlives its thread only drops what comes to it.
    std::weak_ptr<OwnQueue> weak = s.queue;
    return [weak](std::function<void()> task) {
        auto queue = weak.lock();
        if (!queue) return false;
        {
            std::lock_guard lock(queue->mutex);
            queue->tasks.push_back(std::move(task));
        }
        queue->arrived.notify_all();
        return true;
    };
}

size_t runThreadTasks(std::chrono::milliseconds wait) {
    OwnQueue& queue = *state().queue;
    std::deque<std::function<void()>> ready;
    {
        std::unique_lock lock(queue.mutex);
        queue.arrived.wait_for(lock, wait, [&] { return !queue.tasks.empty(); });
        // Taking the whole queue and running it after the lock is released lets a task post more
        // work, which then waits for the next call, instead of blocking on the same mutex.
        ready.swap(queue.tasks);
    }
    for (auto& task : ready)
        task();
    return ready.size();
}

}  // namespace pelta::fw
