// The HTTP downloader against a local server: one event per request, on the
// thread that started it, and never while that thread is not running its tasks.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "framework/http_download.h"
#include "framework/services.h"
#include "framework/thread_tasks.h"
#include "local_http.h"
#include "platform/automation/error.h"

namespace {

using fwtest::LocalHttp;

// Records every callback together with the thread it ran on, so a test can check how many events
// came and where they came from. The vector has no lock, so the tests rely on delivery happening
// on the test thread, and they assert that too.
struct Sink final : PeltaNom15::IHttpDownloadEvents {
    // complete tells Complete from Error. number is 0 for Complete and the error number otherwise.
    // text holds either the response or the error description.
    struct Event {
        bool complete = false;
        int32_t number = 0;
        std::string text;
        std::thread::id thread;
    };
    std::vector<Event> events;
    void Complete(const std::string& Response) override {
        events.push_back({true, 0, Response, std::this_thread::get_id()});
    }
    void Error(int32_t Number, const std::string& Description) override {
        events.push_back({false, Number, Description, std::this_thread::get_id()});
    }
    // Runs the thread's tasks until an event came (or a generous while passed).
    void awaitEvent() {
        // Runs at most 200 rounds of 50 ms, about ten seconds, and stops at the first recorded
        // event. It never waits for a second event, so a test that must show nothing more comes
        // runs the tasks again afterwards.
        for (int i = 0; i < 200 && events.empty(); ++i)
            pelta::fw::runThreadTasks(std::chrono::milliseconds(50));
    }
};

class HttpDownload : public ::testing::Test {
protected:
    // Members are initialised in declaration order, so sink exists before downloader is given
    // sink.get(). Destruction runs in reverse, so the downloader goes before the sink it reports
    // to.
    pelta::Ref<Sink> sink = pelta::makeRef<Sink>();
    // Mode 1 is the only mode that passes; the last test shows that mode 2 throws.
    pelta::Ref<PeltaNom15::IHttpDownload> downloader =
        pelta::fw::services()->InitHttpDownload(1, sink.get());
};

TEST_F(HttpDownload, PostsTheBodyAndHandsBackTheWholeAnswerOnTheStartingThread) {
    LocalHttp server;
    // The body has non-ASCII text and a CRLF, so the equality check below proves the answer comes
    // back byte for byte.
    server.answer({200, "<a>Пример ООД</a>\r\n"});
    // This returns before any answer. Delivery waits until this thread runs its tasks in
    // awaitEvent.
    downloader->StartRequest(server.url(), "<?xml version=\"1.0\"?>\r\n<x/>");
    sink->awaitEvent();
    // Nothing more arrives later.
    pelta::fw::runThreadTasks(std::chrono::milliseconds(100));
    ASSERT_EQ(sink->events.size(), 1u);
    EXPECT_TRUE(sink->events[0].complete);
    EXPECT_EQ(sink->events[0].text, "<a>Пример ООД</a>\r\n");
    EXPECT_EQ(sink->events[0].thread, std::this_thread::get_id());
    EXPECT_FALSE(downloader->Busy());
    auto got = server.received();
    ASSERT_EQ(got.size(), 1u);
    // url() defaults its path to /checkVatService, which is why the server saw this path.
    EXPECT_EQ(got[0].path, "/checkVatService");
    EXPECT_EQ(got[0].body, "<?xml version=\"1.0\"?>\r\n<x/>");
    // The expected header is compared exactly, lower-case charset included. It is unrelated to the
    // content type the server answers with.
    EXPECT_EQ(got[0].contentType, "text/xml; charset=utf-8");
}

TEST_F(HttpDownload, TheAnswerWaitsUntilTheStartingThreadRunsItsTasks) {
    LocalHttp server;
    // hold makes the server handler block in release()'s wait, so the assertions below run while
    // the request is still in flight.
    server.answer({200, "<ok/>", "text/xml", true});
    downloader->StartRequest(server.url(), "<x/>");
    // The request started and the call came back while the server still holds the answer.
    EXPECT_TRUE(downloader->Busy());
    EXPECT_TRUE(sink->events.empty());
    // Once released, the answer travels back, but its delivery stays queued for this thread.
    server.release();
    // Another thread running nothing of ours sees nothing arrive there.
    std::thread([] {
        // runThreadTasks returns the count of tasks it ran. A fresh thread has nothing queued, so
        // it runs 0 even though the answer is ready.
        EXPECT_EQ(pelta::fw::runThreadTasks(std::chrono::milliseconds(200)), 0u);
    }).join();
    sink->awaitEvent();
    ASSERT_EQ(sink->events.size(), 1u);
    EXPECT_EQ(sink->events[0].text, "<ok/>");
}

TEST_F(HttpDownload, FailuresComeAsOneErrorEach) {
    {
        LocalHttp server;
        server.answer({500, "<html>Internal error</html>"});
        downloader->StartRequest(server.url(), "<x/>");
        sink->awaitEvent();
        ASSERT_EQ(sink->events.size(), 1u);
        EXPECT_FALSE(sink->events[0].complete);
        // A 500 whose body is not a SOAP fault becomes Error, with the HTTP status as its number.
        EXPECT_EQ(sink->events[0].number, 500);
    }
    {
        // The service's fault comes with status 500: it is the answer.
        LocalHttp server;
        const std::string fault =
            "<soap:Envelope><soap:Body><soap:Fault><faultstring>INVALID_INPUT</faultstring>"
            "</soap:Fault></soap:Body></soap:Envelope>";
        // The status is the same 500, but the body is a fault, and it is delivered as Complete
        // with the fault text. The body, not the status alone, decides between the two.
        server.answer({500, fault});
        // The sink is shared by every case in this test, so it is cleared before each one for the
        // size checks to count only that request.
        sink->events.clear();
        downloader->StartRequest(server.url(), "<x/>");
        sink->awaitEvent();
        ASSERT_EQ(sink->events.size(), 1u);
        EXPECT_TRUE(sink->events[0].complete);
        EXPECT_EQ(sink->events[0].text, fault);
    }
    sink->events.clear();
    downloader->StartRequest(LocalHttp::refusingUrl(), "<x/>");
    sink->awaitEvent();
    ASSERT_EQ(sink->events.size(), 1u);
    EXPECT_FALSE(sink->events[0].complete);
    // refusingUrl points at a port that was bound and then closed, so the connection is refused
    // rather than timed out.
    EXPECT_EQ(sink->events[0].number, pelta::fw::kHttpErrorCannotConnect);

    sink->events.clear();
    LocalHttp slow;
    slow.answer({200, "<late/>", "text/xml", true});
    // The time-out must expire within awaitEvent's ten seconds, while the server still holds the
    // answer, for the error below to be the time-out.
    downloader->SetTimeout(300);
    downloader->StartRequest(slow.url(), "<x/>");
    sink->awaitEvent();
    // The answer is released only after the time-out fired. The following task run shows the late
    // answer adds no second event.
    slow.release();
    pelta::fw::runThreadTasks(std::chrono::milliseconds(100));
    ASSERT_EQ(sink->events.size(), 1u);
    EXPECT_FALSE(sink->events[0].complete);
    EXPECT_EQ(sink->events[0].number, pelta::fw::kHttpErrorTimeout);
    EXPECT_FALSE(downloader->Busy());
}

TEST_F(HttpDownload, AnAbandonedRequestNeverAnswers) {
    LocalHttp server;
    server.answer({200, "<first/>", "text/xml", true});
    downloader->StartRequest(server.url(), "<one/>");
    // The first answer is let go, but this thread has not run its tasks, so its delivery is still
    // pending when the next StartRequest replaces the request.
    server.release();
    // A second request replaces the first before the thread ran its answer.
    server.answer({200, "<second/>"});
    downloader->StartRequest(server.url(), "<two/>");
    sink->awaitEvent();
    // This extra run would catch a late delivery of the first answer if one slipped through.
    pelta::fw::runThreadTasks(std::chrono::milliseconds(100));
    ASSERT_EQ(sink->events.size(), 1u);
    EXPECT_EQ(sink->events[0].text, "<second/>");

    sink->events.clear();
    server.answer({200, "<cancelled/>"});
    downloader->StartRequest(server.url(), "<three/>");
    // Cancel runs before any task could deliver, and Busy turns false at once.
    downloader->Cancel();
    EXPECT_FALSE(downloader->Busy());
    pelta::fw::runThreadTasks(std::chrono::milliseconds(200));
    EXPECT_TRUE(sink->events.empty());

    // A downloader let go with its request in flight stops it and says nothing.
    LocalHttp held;
    held.answer({200, "<gone/>", "text/xml", true});
    downloader->StartRequest(held.url(), "<four/>");
    // Dropping the Ref while the server holds the answer. The sink stays alive as a fixture
    // member, so a stray callback would still be recorded and caught.
    downloader = nullptr;
    held.release();
    pelta::fw::runThreadTasks(std::chrono::milliseconds(200));
    EXPECT_TRUE(sink->events.empty());
}

TEST_F(HttpDownload, OnlyTheTextModeIsKnown) {
    // An unknown mode fails when the downloader is created, not later when a request starts.
    EXPECT_THROW(pelta::fw::services()->InitHttpDownload(2, sink.get()), pelta::Error);
}

}  // namespace
