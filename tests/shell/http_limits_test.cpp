// The server under attack and under load, over real sockets: what does not
// fit is refused before it is read, nothing a client leaves half-sent or
// keeps open holds a worker, and a request from another site never reaches
// the interface.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "fixture/fixture_screens.h"
#include "http_client.h"
#include "library/contracts/Constants.h"
#include "shell/api.h"
#include "shell/http_server.h"
#include "shell/session.h"
#include "shell_test_util.h"

namespace pelta::shell {
namespace {

using fixture::FixtureProvider;
using json = nlohmann::json;
using testing::Connection;
using testing::Reply;
using testing::request;

// A server over the fixture's screens, with few workers so that a fault
// that holds them shows at once.
struct Server {
    // Members are built in declaration order, so provider exists before sessions and sessions
    // before api, each of which takes the one before it; the constructor body then starts the
    // server over all three.
    explicit Server(HttpOptions o, SessionOptions so = testing::noReaping())
        : provider(500), sessions(provider, so), api(sessions, ApiOptions{}) {
        // Port 0 lets the system pick a free port, so tests can run side by side; bind() returns
        // the port that every request below is sent to.
        o.port = 0;
        http = std::make_unique<HttpServer>(api, std::move(o));
        port = http->bind();
        // run() serves on its own thread until stop(), while the test body talks to it over
        // loopback from the main thread.
        listener = std::thread([this] { http->run(); });
    }
    // Sessions are released, then the server is stopped, and the listener is joined last, so run()
    // has returned before any member is destroyed; a std::thread still joinable at destruction
    // would terminate the test binary.
    ~Server() {
        sessions.releaseAll();
        http->stop();
        listener.join();
    }
    // A wrong status fails the test without stopping it; value() then yields an empty id instead
    // of throwing when the body is an object without the field.
    std::string startSession() {
        Reply r = request(port, "POST", "/api/session", "{}");
        EXPECT_EQ(r.status, 201) << r.body;
        return json::parse(r.body).value("session", "");
    }
    // An event stream of the session, its head read.
    std::unique_ptr<Connection> listen(const std::string& session) {
        // The request has neither Connection: close nor a body, so the stream stays open;
        // readUntil stops at the server's ': connected' comment line, and the head read by then
        // must name text/event-stream.
        auto c = std::make_unique<Connection>(port);
        c->send("GET /api/events?session=" + session + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        EXPECT_NE(c->readUntil(": connected").find("text/event-stream"), std::string::npos);
        return c;
    }

    FixtureProvider provider;
    SessionManager sessions;
    Api api;
    std::unique_ptr<HttpServer> http;
    int port = 0;
    std::thread listener;
};

// Few workers, a 4096-byte body limit and a one-second read timeout; the timeout is well under the
// client's 20-second receive timeout, so a server timing a client out is seen before the client
// gives up.
HttpOptions few(size_t threads) {
    HttpOptions o;
    o.threads = threads;
    o.reservedThreads = 1;
    o.maxBody = 4096;
    o.readTimeout = std::chrono::seconds(1);
    return o;
}

// Yields 0 for anything that is not an HTTP/1.1 status line, so an empty reply from a closed
// connection fails the comparison instead of throwing in stoi; for "HTTP/1.1 431 ..." the three
// digits from offset 9 give 431.
int statusOf(const std::string& reply) {
    return reply.size() > 12 && reply.compare(0, 9, "HTTP/1.1 ") == 0
               ? std::stoi(reply.substr(9, 3))
               : 0;
}

TEST(HttpLimits, BodiesThatCouldGrowPastTheLimitAreRefusedBeforeTheyAreRead) {
    Server s(few(4));
    {
        // Chunks could carry any amount; the length is asked for instead.
        Connection c(s.port);
        // Each chunk declares 0x2000 = 8192 bytes, and 64 of them make 512 KiB, far past the
        // 4096-byte limit; the 411 must come from the head alone, and send() stops quietly if the
        // server closes first.
        std::string chunk(8192, 'x');
        c.send(
            "POST /api/session HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
            "application/json\r\nTransfer-Encoding: chunked\r\n\r\n");
        for (int i = 0; i < 64; ++i)
            c.send("2000\r\n" + chunk + "\r\n");
        std::string reply = c.readAll();
        EXPECT_EQ(statusOf(reply), 411) << reply;
        EXPECT_NE(reply.find("Connection: close"), std::string::npos);
    }
    {
        // A small compressed body may unpack to any size.
        Connection c(s.port);
        // The body matches its declared length of 20, so only the Content-Encoding header can earn
        // the 415.
        c.send(
            "POST /api/session HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
            "application/json\r\nContent-Encoding: gzip\r\nContent-Length: 20\r\n\r\n" +
            std::string(20, '\x1f'));
        EXPECT_EQ(statusOf(c.readAll()), 415);
    }
    {
        Connection c(s.port);  // a head that never ends
        // Over 20000 bytes of head with no blank line, so the server has to refuse it by size
        // rather than wait for its end.
        c.send("GET /api/info HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Long: " + std::string(20000, 'a'));
        EXPECT_EQ(statusOf(c.readAll()), 431);
    }
    {
        Connection c(s.port);
        std::string headers;
        // 150 short header lines keep the head small but the count high, so the header count is
        // tested apart from the head size.
        for (int i = 0; i < 150; ++i)
            headers += "X-" + std::to_string(i) + ": 1\r\n";
        c.send("GET /api/info HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n");
        EXPECT_EQ(statusOf(c.readAll()), 431);
    }
    {
        Connection c(s.port);  // two lengths that disagree
        // Two Content-Length values that disagree leave the end of the body unknown, so the 400
        // comes whatever the body holds.
        c.send(
            "POST /api/session HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 2\r\n"
            "Content-Length: 20\r\n\r\n{}");
        EXPECT_EQ(statusOf(c.readAll()), 400);
    }
    // None of the five refused requests may have created a session, and the plain request after
    // them shows the server still serves.
    EXPECT_EQ(s.sessions.count(), 0u) << "no refused request started a session";
    EXPECT_EQ(request(s.port, "GET", "/api/info").status, 200);
}

TEST(HttpLimits, OnlyThisServersNamesAndItsOwnPageReachTheInterface) {
    Server s(few(4));
    // A foreign name rebound to this address: nothing answers it.
    EXPECT_EQ(request(s.port, "GET", "/api/info", "", "Host: attacker.example\r\n").status, 421);
    // 127.example.com begins like a loopback address but is a name; it is refused with 421 on a
    // connection of its own, before any session exists.
    Connection rebound(s.port);
    rebound.send(
        "POST /api/session HTTP/1.1\r\nHost: 127.example.com:8080\r\nContent-Type: "
        "application/json\r\nContent-Length: 2\r\n\r\n{}");
    EXPECT_EQ(statusOf(rebound.readAll()), 421);
    // Loopback literals and localhost are known hosts, with a port attached as well.
    EXPECT_EQ(request(s.port, "GET", "/", "", "Host: [::1]:8080\r\n").status, 200);
    EXPECT_EQ(request(s.port, "GET", "/", "", "Host: localhost:8080\r\n").status, 200);

    // A page of another site may not start a session, nor use one.
    const std::string foreign = "Origin: http://attacker.example\r\n";
    // A foreign Origin is refused on the session start itself, and no session is counted.
    EXPECT_EQ(request(s.port, "POST", "/api/session", "{}", foreign).status, 403);
    EXPECT_EQ(s.sessions.count(), 0u);
    std::string id = s.startSession();
    std::string cookie = "Cookie: pelta_session=" + id + "\r\n";
    EXPECT_EQ(request(s.port, "POST", "/api/lists", R"({"id":"fixture.Numbers"})",
                      cookie + "Origin: http://127.0.0.1:3000\r\n")
                  .status,
              403)
        << "another port is another origin";
    // A Sec-Fetch-Site of same-site is refused even with no Origin header at all.
    EXPECT_EQ(
        request(s.port, "GET", "/api/navigation", "", cookie + "Sec-Fetch-Site: same-site\r\n")
            .status,
        403);
    // A form of another site posts text, which is not JSON.
    EXPECT_EQ(request(s.port, "POST", "/api/lists", R"({"id":"fixture.Numbers"})",
                      cookie + "Content-Type: text/plain\r\n")
                  .status,
              415);
    // The screen list, read through ui().call, stays empty: none of the refused requests opened a
    // list.
    EXPECT_TRUE(
        s.sessions.find(id)->ui().call([&] { return s.sessions.find(id)->screens(); }).empty());

    // The page itself.
    Reply own = request(s.port, "POST", "/api/lists", R"({"id":"fixture.Numbers"})",
                        cookie + "Origin: http://127.0.0.1\r\nSec-Fetch-Site: same-origin\r\n");
    EXPECT_EQ(own.status, 200) << own.body;
}

TEST(HttpLimits, TheWebFolderServesItsOwnFilesOnly) {
    namespace fs = std::filesystem;
    // The process id in the folder name keeps concurrent test runs apart, and remove_all clears
    // whatever an earlier run left behind.
    fs::path base = fs::temp_directory_path() / ("pelta_http_web_" + std::to_string(::getpid()));
    fs::remove_all(base);
    fs::create_directories(base / "web");
    std::ofstream(base / "web" / "index.html") << "<!doctype html>";
    std::ofstream(base / "secret.txt") << "secret";
    // link.js lies inside the web root but points at secret.txt outside it.
    fs::create_symlink(base / "secret.txt", base / "web" / "link.js");
    HttpOptions o = few(2);
    o.webRoot = (base / "web").string();
    {
        Server s(o);
        Reply index = request(s.port, "GET", "/");
        EXPECT_EQ(index.status, 200);
        EXPECT_EQ(index.body, "<!doctype html>");
        // Each of these names a file only by way of a NUL, an encoded dot segment, an encoded
        // slash or a link, and each gets a plain 404.
        EXPECT_EQ(request(s.port, "GET", "/index.html%00.js").status, 404);
        EXPECT_EQ(request(s.port, "GET", "/link.js").status, 404);
        EXPECT_EQ(request(s.port, "GET", "/%2e%2e/secret.txt").status, 404);
        EXPECT_EQ(request(s.port, "GET", "/..%2fsecret.txt").status, 404);
    }
    // The server's scope has closed, so nothing serves from the folder any more when it is
    // removed.
    fs::remove_all(base);
}

TEST(HttpLimits, EventStreamsHoldNoWorker) {
    Server s(few(2));
    std::vector<std::string> ids;
    std::vector<std::unique_ptr<Connection>> streams;
    // Four sessions with three streams each make twelve open streams against two workers; the info
    // request answering 200 shows that no stream holds a worker.
    for (int i = 0; i < 4; ++i) {
        ids.push_back(s.startSession());
        for (int j = 0; j < 3; ++j)
            streams.push_back(s.listen(ids.back()));
    }
    EXPECT_EQ(s.http->streams(), 12u);
    EXPECT_EQ(request(s.port, "GET", "/api/info").status, 200) << "two workers, twelve streams";

    // The event published on the second session must reach each of its three streams, at indices 3
    // to 5.
    s.sessions.find(ids[1])->events().publish("screen", R"({"screen":9,"change":"changed"})");
    for (int j = 3; j < 6; ++j)
        EXPECT_NE(streams[j]->readUntil(R"("screen":9)").find("event: screen"), std::string::npos);

    // A page that reconnects again and again keeps its four newest streams.
    auto fifth = s.listen(ids[0]);
    // ids[0] now has five streams; with four kept, the oldest, streams[0], is cut, so the count is
    // 12 + 2 - 1 = 13.
    auto sixth = s.listen(ids[0]);
    EXPECT_TRUE(testing::eventually([&] { return s.http->streams() == 13; }));
    std::string first = streams[0]->readAll();  // closed by the server
    // A chunked stream ended in order would close with the zero-length chunk; its absence shows
    // the connection was dropped instead.
    EXPECT_EQ(first.find("\r\n0\r\n\r\n"), std::string::npos) << "cut, not ended";

    // A session that ends ends its streams.
    s.sessions.release(ids[3]);
    // Releasing ids[3] sends a closed event to its three streams, 9 to 11, and the count falls
    // from 13 to 10.
    for (int j = 9; j < 12; ++j)
        EXPECT_NE(streams[j]->readAll().find("event: closed"), std::string::npos);
    EXPECT_TRUE(testing::eventually([&] { return s.http->streams() == 10; }));
}

TEST(HttpLimits, SlowAndSilentClientsHoldNoWorkerAndTimeOut) {
    Server s(few(2));
    std::vector<std::unique_ptr<Connection>> slow;
    // Twenty heads that never end and twenty connections that send nothing, against two workers;
    // the info requests still answer 200, so none of them holds a worker.
    for (int i = 0; i < 20; ++i) {
        slow.push_back(std::make_unique<Connection>(s.port));
        slow.back()->send("GET /api/info HTTP/1.1\r\nHost: 127.0.0.1\r\n");  // never finished
    }
    std::vector<std::unique_ptr<Connection>> silent;
    for (int i = 0; i < 20; ++i)
        silent.push_back(std::make_unique<Connection>(s.port));
    EXPECT_EQ(request(s.port, "GET", "/api/info").status, 200);
    // Six bytes of a declared 100-byte body.
    Connection halfBody(s.port);
    halfBody.send(
        "POST /api/session HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
        "application/json\r\nContent-Length: 100\r\n\r\n{\"pass");
    EXPECT_EQ(request(s.port, "GET", "/api/info").status, 200);

    // After the one-second read timeout the half-sent head and the half-sent body both get 408,
    // while a connection that never sent a byte is closed with no reply.
    EXPECT_EQ(statusOf(slow.front()->readAll()), 408);
    EXPECT_EQ(statusOf(halfBody.readAll()), 408);
    EXPECT_EQ(silent.front()->readAll(), "") << "closed without a word";
}

TEST(HttpLimits, KeepAliveAnswersEveryRequestOnItsConnectionInOrder) {
    Server s(few(2));
    Connection c(s.port);
    const std::string info = "GET /api/info HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    // No Connection: close, so the connection stays open after the answer; take() then empties the
    // buffer so the next readUntil cannot match the first reply.
    c.send(info);
    EXPECT_EQ(statusOf(c.readUntil("\"pelta\"")), 200);
    c.take();
    // Two at once, the second a 404: answered in the order asked.
    c.send(info + "GET /nothing.js HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    // statusOf reads only the first status line, so 200 here means the answer to the first request
    // came first, which the position check below confirms.
    std::string both = c.readUntil("No such resource");
    EXPECT_EQ(statusOf(both), 200);
    EXPECT_NE(both.find("HTTP/1.1 404"), std::string::npos);
    EXPECT_LT(both.find("HTTP/1.1 200"), both.find("HTTP/1.1 404"));
}

TEST(HttpLimits, RequestsBehindAWaitingDialogLeaveRoomForItsAnswer) {
    HttpOptions o = few(6);
    // Six workers, and at most three requests at a time for one session.
    o.maxSessionRequests = 3;
    Server s(o);
    std::string id = s.startSession();
    std::string auth = "X-Pelta-Session: " + id + "\r\n";
    Reply opened = request(s.port, "POST", "/api/lists", R"({"id":"fixture.Numbers"})", auth);
    ASSERT_EQ(opened.status, 200) << opened.body;
    std::string screen =
        "/api/screens/" + std::to_string(json::parse(opened.body)["id"].get<int>());

    // The delete asks its question and the session's thread waits for it.
    auto deleting = std::async(std::launch::async, [&] {
        // Runs on a thread of its own because the reply does not come until the dialog is
        // answered.
        return request(s.port, "POST", screen + "/execute", R"({"command":205,"current":"N7"})",
                       auth);
    });
    Session& session = *s.sessions.find(id);
    // Waits until the dialog is registered, so the reads below arrive while the delete is held.
    ASSERT_TRUE(testing::eventually([&] { return session.dialogs().waitingId().has_value(); }));

    // The page keeps asking; past the session's share the requests are told to come back.
    std::vector<std::future<Reply>> asked;
    // Ten reads of the same screen: with the held delete that makes eleven for the session, and
    // the share of three leaves room for two, so eight finish at once.
    for (int i = 0; i < 10; ++i)
        asked.push_back(std::async(std::launch::async,
                                   [&] { return request(s.port, "GET", screen, "", auth); }));
    auto answered = [&] {
        return std::count_if(asked.begin(), asked.end(), [](const std::future<Reply>& f) {
            return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        });
    };
    EXPECT_TRUE(testing::eventually([&] { return answered() == 8; }))
        << "two requests besides the delete may wait";

    // The answer still gets through, and everything waiting then answers.
    Reply no =
        request(s.port, "POST", "/api/dialog/" + std::to_string(*session.dialogs().waitingId()),
                "{\"button\":" + std::to_string(PeltaNom15::vbNo) + "}", auth);
    // The dialog answer goes through although the session's share is already taken by the delete
    // and the two waiting reads.
    EXPECT_EQ(no.status, 200) << no.body;
    EXPECT_EQ(deleting.get().status, 200);
    int busy = 0;
    int served = 0;
    for (auto& f : asked) {
        int status = f.get().status;
        busy += status == 503;
        served += status == 200;
    }
    // Eight were told to come back with 503, the two that waited were served once the delete
    // finished, and the answer given kept every row.
    EXPECT_EQ(busy, 8);
    EXPECT_EQ(served, 2);
    EXPECT_EQ(s.provider.journal().rowsDeleted, 0);
}

}  // namespace
}  // namespace pelta::shell
