// The framework's HTTP downloader: posts a request body on a worker thread
// and tells the screen that started it, on the screen's own thread, either
// the answer (Complete) or the failure (Error), exactly once per request.
#pragma once

#include <cstdint>

#include "library/contracts/Framework.h"

namespace pelta::fw {

// The longest a request may take unless the screen says otherwise.
inline constexpr int32_t kHttpDownloadTimeoutMs = 30000;
// Answers longer than this are refused, not held in memory.
inline constexpr size_t kHttpDownloadMaxBytes = 16u << 20;

// Error numbers the downloader raises besides HTTP statuses.
inline constexpr int32_t kHttpErrorTimeout = 12002;
inline constexpr int32_t kHttpErrorCannotConnect = 12029;
inline constexpr int32_t kHttpErrorFailed = 12000;
inline constexpr int32_t kHttpErrorTooLarge = 12015;

// A downloader whose events reach `events` on the calling thread (through the
// poster the host set for it, see thread_tasks.h). `events` is held weakly:
// the screen keeps the downloader and cancels it when it goes away.
pelta::Ref<PeltaNom15::IHttpDownload> makeHttpDownload(PeltaNom15::IHttpDownloadEvents* events);

}  // namespace pelta::fw
