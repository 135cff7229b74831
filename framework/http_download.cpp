/*
 * Runs one SOAP-style HTTP POST at a time on a worker thread with libcurl and hands the outcome
 * back through the starting thread's poster. StartRequest stops any earlier worker, numbers the
 * new request and stores that number in the shared Listener. The worker fills a shared Request and
 * posts a task that delivers Complete or Error only if the Listener still waits for that number.
 * Cancel, a new request or destruction first mark the running Request abandoned, which the
 * progress callback turns into an aborted transfer, then join the worker.
 */
#include "framework/http_download.h"

#include <curl/curl.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "framework/thread_tasks.h"

namespace pelta::fw {

namespace {

void initCurlOnce() {
    static std::once_flag once;
    // curl_global_init must not run concurrently, so call_once runs it once per process however
    // many downloaders are made.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// What the worker of one request shares with the downloader.
struct Request {
    std::string url;
    std::string body;
    long timeoutMs = kHttpDownloadTimeoutMs;
    std::atomic<bool> abandoned{false};
    std::string answer;
    bool tooLarge = false;
};

size_t takeBytes(char* data, size_t size, size_t count, void* user) {
    auto* request = static_cast<Request*>(user);
    const size_t n = size * count;
    // With the 16 MiB limit, a body holding 16 MiB minus 10 bytes refuses the next 20-byte chunk
    // whole; returning fewer bytes than given makes libcurl fail the transfer, and tooLarge tells
    // perform why.
    if (request->answer.size() + n > kHttpDownloadMaxBytes) {
        request->tooLarge = true;
        return 0;  // ends the transfer
    }
    request->answer.append(data, n);
    return n;
}

int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // Nonzero aborts the transfer, so an abandoned request ends at its next progress report
    // instead of at its timeout.
    return static_cast<Request*>(user)->abandoned.load() ? 1 : 0;
}

struct Outcome {
    bool ok = false;
    int32_t number = 0;
    std::string description;
};

Outcome perform(Request& request) {
    Outcome out;
    CURL* curl = curl_easy_init();
    if (!curl) {
        out.number = kHttpErrorFailed;
        out.description = "Заявката не може да бъде изпратена";
        return out;
    }
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "Content-Type: text/xml; charset=utf-8");
    headers = curl_slist_append(headers, "SOAPAction: \"\"");
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(request.body.size()));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, request.timeoutMs);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, request.timeoutMs);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    // Only http and https are allowed, both for the first URL and for each of up to five
    // redirects.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, takeBytes);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &request);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &request);
    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);

    if (code == CURLE_OK && status >= 200 && status < 300) {
        out.ok = true;
        return out;
    }
    // A SOAP service answers its fault with status 500 and the fault as the
    // body: that is the service's answer, which the screen reads and shows.
    if (code == CURLE_OK && status == 500 && request.answer.find(":Fault") != std::string::npos) {
        out.ok = true;
        return out;
    }
    // A completed transfer with any other status reports that status as the number; for example,
    // 404 gives 404.
    if (code == CURLE_OK) {
        out.number = static_cast<int32_t>(status);
        out.description = "Услугата отказа заявката (" + std::to_string(status) + ")";
    } else if (code == CURLE_OPERATION_TIMEDOUT) {
        out.number = kHttpErrorTimeout;
        out.description = "Услугата не отговори навреме";
    } else if (code == CURLE_COULDNT_CONNECT || code == CURLE_COULDNT_RESOLVE_HOST) {
        out.number = kHttpErrorCannotConnect;
        out.description = "Няма връзка с услугата";
    } else if (request.tooLarge) {
        out.number = kHttpErrorTooLarge;
        out.description = "Отговорът на услугата е твърде голям";
    } else {
        out.number = kHttpErrorFailed;
        out.description = "Заявката към услугата не успя (" + std::to_string(code) + ")";
    }
    return out;
}

// The downloader's side that its requests' posted answers look at: they run
// only while the request they answer is still the one the screen waits for.
struct Listener {
    PeltaNom15::IHttpDownloadEvents* events = nullptr;
    uint64_t current = 0;  // the request waited for; 0 when none
};

class HttpDownload final : public PeltaNom15::IHttpDownload {
public:
    explicit HttpDownload(PeltaNom15::IHttpDownloadEvents* events)
        : listener_(std::make_shared<Listener>()) {
        listener_->events = events;
        initCurlOnce();
    }
    ~HttpDownload() override {
        listener_->events = nullptr;
        stopWorker();
    }

    void StartRequest(const std::string& Url, const std::string& Body) override {
        stopWorker();
        auto request = std::make_shared<Request>();
        request->url = Url;
        request->body = Body;
        request->timeoutMs = timeoutMs_;
        // Ids start at 1, so 0 can mean that no request is awaited.
        const uint64_t id = ++lastId_;
        listener_->current = id;
        request_ = request;
        ThreadPoster post = currentThreadPoster();
        std::weak_ptr<Listener> weak = listener_;
        // The worker holds the Request by shared pointer and the Listener by weak pointer, so the
        // posted task can still read the answer after the downloader is gone and then finds no
        // Listener.
        worker_ = std::thread([request, id, post = std::move(post), weak] {
            Outcome out = perform(*request);
            if (request->abandoned) return;
            post([request, id, weak, out = std::move(out)] {
                auto listener = weak.lock();
                // Drops stale answers. If request 1 posted its answer just before StartRequest
                // began request 2, current is 2 when the task runs, so request 1's answer is
                // discarded. Cancel and the destructor defeat queued tasks the same way.
                if (!listener || listener->current != id || !listener->events) return;
                // Cleared before the event, so Busy is false inside Complete or Error and a
                // handler may start the next request.
                listener->current = 0;
                pelta::Ref<PeltaNom15::IHttpDownloadEvents> events(listener->events);
                if (out.ok)
                    events->Complete(request->answer);
                else
                    events->Error(out.number, out.description);
            });
        });
    }

    void SetTimeout(int32_t Milliseconds) override {
        // Zero or a negative value restores the 30000 ms default; each request copies the value at
        // start, so it applies from the next StartRequest.
        timeoutMs_ = Milliseconds > 0 ? Milliseconds : kHttpDownloadTimeoutMs;
    }

    void Cancel() override {
        listener_->current = 0;
        stopWorker();
    }

    bool Busy() override { return listener_->current != 0; }

private:
    // Abandons the running request and waits for its worker, which notices
    // within its next progress report.
    void stopWorker() {
        if (request_) request_->abandoned = true;
        if (worker_.joinable()) worker_.join();
        request_.reset();
    }

    std::shared_ptr<Listener> listener_;
    std::shared_ptr<Request> request_;
    std::thread worker_;
    uint64_t lastId_ = 0;
    long timeoutMs_ = kHttpDownloadTimeoutMs;
};

}  // namespace

pelta::Ref<PeltaNom15::IHttpDownload> makeHttpDownload(PeltaNom15::IHttpDownloadEvents* events) {
    return pelta::makeRef<HttpDownload>(events);
}

}  // namespace pelta::fw
