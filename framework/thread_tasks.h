// Work handed back to a user-interface thread from other threads (an HTTP
// answer that arrived): the host says how its threads receive work, and a
// thread without such a way keeps its own queue, which it runs itself.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>

namespace pelta::fw {

// Queues a task to the thread it was made for; false when that thread takes
// no more work (the task is dropped).
using ThreadPoster = std::function<bool(std::function<void()>)>;

// The host's way of giving work to the calling thread, for the thread's
// lifetime (an empty poster forgets it).
void setThreadPoster(ThreadPoster poster);

// A poster to the calling thread: the host's, else the thread's own queue.
ThreadPoster currentThreadPoster();

// Runs the tasks waiting in the calling thread's own queue, waiting up to
// `wait` for the first one; answers how many ran.
size_t runThreadTasks(std::chrono::milliseconds wait = std::chrono::milliseconds(0));

}  // namespace pelta::fw
