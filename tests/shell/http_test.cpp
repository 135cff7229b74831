// The server over real sockets: what a browser, a broken client or a closed
// tab does to it.
#include "shell/http_server.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "fixture/fixture_screens.h"
#include "http_client.h"
#include "shell/api.h"
#include "shell/session.h"
#include "shell_test_util.h"

namespace pelta::shell {
namespace {

using fixture::FixtureProvider;
using json = nlohmann::json;
using testing::Connection;
using testing::Reply;
using testing::request;

class HttpTest : public ::testing::Test {
protected:
    // Unlike the limits tests, sessions here go idle after 300 ms and are checked every 50 ms, and
    // the heartbeat runs every 100 ms.
    HttpTest() : provider(500), sessions(provider, options()), api(sessions, ApiOptions{}) {
        HttpOptions o;
        o.port = 0;
        o.heartbeat = std::chrono::milliseconds(100);
        o.maxBody = 4096;
        o.readTimeout = std::chrono::seconds(1);
        http = std::make_unique<HttpServer>(api, o);
        port = http->bind();
        listener = std::thread([this] { http->run(); });
    }
    // Sessions are released, the server stopped and the listener joined before members are
    // destroyed, as a joinable std::thread would terminate the binary.
    ~HttpTest() override {
        sessions.releaseAll();
        http->stop();
        listener.join();
    }
    static SessionOptions options() {
        SessionOptions o;
        o.idleTimeout = std::chrono::milliseconds(300);
        o.reapInterval = std::chrono::milliseconds(50);
        return o;
    }
    std::string startSession() {
        Reply r = request(port, "POST", "/api/session", "{}");
        EXPECT_EQ(r.status, 201) << r.body;
        // A session start answers 201 and also sets the pelta_session cookie.
        EXPECT_NE(r.head.find("Set-Cookie: pelta_session="), std::string::npos);
        return json::parse(r.body)["session"];
    }

    FixtureProvider provider;
    SessionManager sessions;
    Api api;
    std::unique_ptr<HttpServer> http;
    int port = 0;
    std::thread listener;
};

TEST_F(HttpTest, BadRequestsGetAnErrorStatusAndTheServerGoesOn) {
    {
        Connection c(port);
        // Not a request line at all; the reply is 400 and the server goes on.
        c.send("GARBAGE\r\n\r\n");
        std::string reply = c.readUntil("\r\n\r\n");
        EXPECT_EQ(reply.substr(0, 12), "HTTP/1.1 400");
    }
    {
        Connection c(port);
        // The declared length is far past the 4096-byte maxBody, so 413 comes back with just one
        // byte of body sent.
        c.send("POST /api/session HTTP/1.1\r\nContent-Length: 99999999\r\n\r\n{");
        EXPECT_EQ(c.readUntil("\r\n\r\n").substr(0, 12), "HTTP/1.1 413");
    }
    {
        Connection c(port);  // a client that goes away halfway through its request
        // The connection closes at the end of the block with 94 of its 100 body bytes never sent.
        c.send("POST /api/session HTTP/1.1\r\nContent-Length: 100\r\n\r\n{\"pass");
    }
    // A real session makes the query value the only fault, so the reply names bad-value.
    Reply r = request(port, "GET", "/api/screens/1/rows?count=abc", "",
                      "X-Pelta-Session: " + startSession() + "\r\n");
    EXPECT_EQ(r.status, 400) << r.body;
    EXPECT_NE(r.body.find("\"code\":\"bad-value\""), std::string::npos) << r.body;
    r = request(port, "GET", "/no/such/file.js");
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(request(port, "GET", "/api/info").status, 200);
}

TEST_F(HttpTest, TheSessionTravelsInTheHeaderTheQueryOrTheCookie) {
    std::string id = startSession();
    EXPECT_EQ(request(port, "GET", "/api/navigation", "", "X-Pelta-Session: " + id + "\r\n").status,
              200);
    EXPECT_EQ(request(port, "GET", "/api/navigation?session=" + id).status, 200);
    // The session cookie is found among other cookies, and the navigation lists the fixture's
    // caption.
    Reply r =
        request(port, "GET", "/api/navigation", "", "Cookie: a=b; pelta_session=" + id + "\r\n");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(json::parse(r.body)["lists"][0]["caption"], "Числа");
    // An unknown id gets 401, in a cookie and in the events query alike.
    EXPECT_EQ(request(port, "GET", "/api/navigation", "", "Cookie: pelta_session=zz\r\n").status,
              401);
    EXPECT_EQ(request(port, "GET", "/api/events?session=nope").status, 401);
}

TEST_F(HttpTest, AClosedTabMidQuestionReleasesItsSessionAndScreens) {
    std::string id = startSession();
    std::string auth = "X-Pelta-Session: " + id + "\r\n";
    Reply opened = request(port, "POST", "/api/lists", R"({"id":"fixture.Numbers"})", auth);
    ASSERT_EQ(opened.status, 200) << opened.body;
    int64_t list = json::parse(opened.body)["id"];

    auto stream = std::make_unique<Connection>(port);
    stream->send("GET /api/events?session=" + id +
                 " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n\r\n");
    EXPECT_NE(stream->readUntil(": connected").find("text/event-stream"), std::string::npos);

    // The page asks to delete a row; the question reaches it through the stream.
    auto asking = std::make_unique<Connection>(port);
    std::string body = R"({"command":205,"current":"N7"})";
    // Sent by hand on a connection of its own, since no reply comes until the question is
    // answered.
    asking->send("POST /api/screens/" + std::to_string(list) +
                 "/execute HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" +
                 auth + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    std::string events = stream->readUntil("Желаете ли да изтриете избраните числа?");
    EXPECT_NE(events.find("event: dialog\n"), std::string::npos);

    // The tab closes: both connections go, the question unanswered.
    stream.reset();
    asking.reset();
    // Closing both connections with the question open ends the session: the manager empties, and
    // the journal counts one session and one screen ended.
    EXPECT_TRUE(testing::eventually([&] { return sessions.count() == 0; }));
    EXPECT_TRUE(testing::eventually([&] { return provider.journal().sessionsTerminated == 1; }));
    EXPECT_EQ(provider.journal().screensTerminated, 1);
    EXPECT_EQ(provider.journal().rowsDeleted, 0);  // the unanswered question meant No
    // The old id then gets 401, while the server keeps serving.
    EXPECT_EQ(request(port, "GET", "/api/navigation", "", auth).status, 401);
    EXPECT_EQ(request(port, "GET", "/api/info").status, 200);
}

}  // namespace
}  // namespace pelta::shell
