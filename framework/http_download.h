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
using PeltaNom15::kHttpErrorCannotConnect;
using PeltaNom15::kHttpErrorFailed;
using PeltaNom15::kHttpErrorTimeout;
using PeltaNom15::kHttpErrorTooLarge;

// A downloader whose events reach `events` on the calling thread (through the
// poster the host set for it, see thread_tasks.h). `events` is held weakly:
// the screen keeps the downloader and cancels it when it goes away.
pelta::Ref<PeltaNom15::IHttpDownload> makeHttpDownload(PeltaNom15::IHttpDownloadEvents* events);

}  // namespace pelta::fw
