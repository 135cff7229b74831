// Reading a request before anything trusts it: where it ends, whether it
// names this server and comes from its page, the files it may ask for, and
// how failed logins and sessions are limited per client.
#include "shell/http_request.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "fixture/fixture_screens.h"
#include "shell/login_throttle.h"
#include "shell/serve.h"
#include "shell/session.h"
#include "shell/static_files.h"
#include "shell_test_util.h"

namespace pelta::shell {
namespace {

namespace fs = std::filesystem;
using State = Framing::State;

TEST(FrameRequest, FindsTheEndOfTheHeadAndTheLengthOfTheBody) {
    FramingLimits limits;
    limits.maxBody = 100;
    EXPECT_EQ(frameRequest("GET / HTTP/1.1\r\nHost: a\r\n", limits).state, State::Incomplete);
    // The head length counts through the blank line: 18 for the request line, 9 for Host, 21 for
    // the mixed-case Content-Length line with its padded value and 2 for the blank line make 50;
    // the trailing GET /next belongs to the next request, not the body.
    Framing f = frameRequest(
        "POST /x HTTP/1.1\r\nHost: a\r\ncontent-LENGTH:  5 \r\n\r\nhello"
        "GET /next",
        limits);
    ASSERT_EQ(f.state, State::Complete);
    EXPECT_EQ(f.headLength, 50u);
    EXPECT_EQ(f.bodyLength, 5u);
    EXPECT_FALSE(f.expectContinue);
    // The same length twice is one length; two lengths are no length.
    EXPECT_EQ(
        frameRequest("POST / HTTP/1.1\r\nContent-Length: 2\r\nContent-Length: 2\r\n\r\n", limits)
            .bodyLength,
        2u);
    // One value repeated is accepted; differing values give 400, as do a negative length and a hex
    // one.
    EXPECT_EQ(
        frameRequest("POST / HTTP/1.1\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\n", limits)
            .status,
        400);
    EXPECT_EQ(frameRequest("POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", limits).status, 400);
    EXPECT_EQ(frameRequest("POST / HTTP/1.1\r\nContent-Length: 0x10\r\n\r\n", limits).status, 400);
    // The limit is inclusive: 100 fits, 101 gets 413.
    EXPECT_EQ(frameRequest("POST / HTTP/1.1\r\nContent-Length: 101\r\n\r\n", limits).status, 413);
    EXPECT_EQ(frameRequest("POST / HTTP/1.1\r\nContent-Length: 100\r\n\r\n", limits).bodyLength,
              100u);
    // A file uploaded may be larger than other bodies, and no larger than its
    // own limit; a path merely holding the word takes the common one.
    limits.maxUpload = 1000;
    // Only a POST to /api/screens/<n>/upload, with or without a query, takes the upload limit; the
    // two refusals below have upload elsewhere in the path or use GET, and fall back to the common
    // 100.
    EXPECT_EQ(frameRequest("POST /api/screens/3/upload?control=f&name=a.xlsx HTTP/1.1\r\n"
                           "Content-Length: 1000\r\n\r\n",
                           limits)
                  .bodyLength,
              1000u);
    EXPECT_EQ(
        frameRequest("POST /api/screens/3/upload HTTP/1.1\r\nContent-Length: 1001\r\n\r\n", limits)
            .status,
        413);
    EXPECT_EQ(
        frameRequest("POST /api/upload/3/values HTTP/1.1\r\nContent-Length: 101\r\n\r\n", limits)
            .status,
        413);
    EXPECT_EQ(
        frameRequest("GET /api/screens/3/upload HTTP/1.1\r\nContent-Length: 101\r\n\r\n", limits)
            .status,
        413);
    // Expect: 100-continue is matched without regard to case, and withoutExpect drops only that
    // header line, leaving the rest of the head as it was.
    Framing waits = frameRequest(
        "POST / HTTP/1.1\r\nExpect: 100-Continue\r\nContent-Length: 9\r\n\r\n", limits);
    EXPECT_TRUE(waits.expectContinue);
    EXPECT_EQ(withoutExpect("POST / HTTP/1.1\r\nExpect: 100-continue\r\nHost: a\r\n\r\n"),
              "POST / HTTP/1.1\r\nHost: a\r\n\r\n");
}

TEST(FrameRequest, RefusesWhatCouldGrowPastTheLimits) {
    FramingLimits limits;
    limits.maxHead = 64;
    limits.maxHeaders = 3;
    // Any Transfer-Encoding, identity included, gets 411, so only a declared length frames a body.
    EXPECT_EQ(frameRequest("POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", limits).status,
              411);
    EXPECT_EQ(frameRequest("POST / HTTP/1.1\r\ntransfer-encoding: identity\r\n\r\n", limits).status,
              411);
    // A Content-Encoding other than identity is refused with 415, while identity passes.
    EXPECT_EQ(frameRequest("POST / HTTP/1.1\r\nContent-Encoding: br\r\n\r\n", limits).status, 415);
    EXPECT_EQ(frameRequest("POST / HTTP/1.1\r\nContent-Encoding: identity\r\n\r\n", limits).state,
              State::Complete);
    // Four header lines against a limit of three.
    EXPECT_EQ(frameRequest("GET / HTTP/1.1\r\nA: 1\r\nB: 2\r\nC: 3\r\nD: 4\r\n\r\n", limits).status,
              431);
    // 16 bytes of request line, 4 of "X: " ... wait, 3 of "X: " and 60 of value make 79, past the
    // 64 allowed, so the head is refused before its end arrives and also once it does.
    std::string longHead = "GET / HTTP/1.1\r\nX: " + std::string(60, 'a');
    EXPECT_EQ(frameRequest(longHead, limits).status, 431) << "no end in sight";
    EXPECT_EQ(frameRequest(longHead + "\r\n\r\n", limits).status, 431);
}

// Names match without regard to case, localhost may carry a trailing dot, and a port must be
// digits; names that only begin or end like a known host, unbalanced brackets and spaces are all
// refused.
TEST(KnownHost, AddressLiteralsLocalhostAndTheNamesGivenOnly) {
    const std::vector<std::string> names = {"pelta.firm.bg"};
    for (const char* host :
         {"127.0.0.1:8080", "192.168.1.20", "[::1]:8080", "[fe80::1]", "localhost", "LOCALHOST:80",
          "localhost.", "pelta.firm.bg:8080", "Pelta.Firm.BG"})
        EXPECT_TRUE(knownHost(host, names)) << host;
    for (const char* host :
         {"", "attacker.example", "127.example.com", "127.0.0.1.nip.io", "localhost.attacker",
          "pelta.firm.bg.attacker.example", "[::1", "127.0.0.1:80x", "a b", "[::1]x"})
        EXPECT_FALSE(knownHost(host, names)) << host;
}

TEST(SameOrigin, TheServersOwnSchemeHostAndPortOnly) {
    EXPECT_TRUE(sameOrigin("http://127.0.0.1:8080", "127.0.0.1:8080"));
    EXPECT_TRUE(sameOrigin("HTTP://LOCALHOST:8080", "localhost:8080"));
    EXPECT_FALSE(sameOrigin("http://127.0.0.1:3000", "127.0.0.1:8080"));
    EXPECT_FALSE(sameOrigin("http://localhost:8080", "127.0.0.1:8080"));
    EXPECT_FALSE(sameOrigin("https://127.0.0.1:8080", "127.0.0.1:8080"));
    EXPECT_FALSE(sameOrigin("null", "127.0.0.1:8080"));
    EXPECT_FALSE(sameOrigin("http://127.0.0.1:8080/", "127.0.0.1:8080"));
    EXPECT_FALSE(sameOrigin("http://", ""));
}

TEST(IsLoopback, AddressesNotNamesThatStartAlike) {
    for (const char* a : {"127.0.0.1", "127.1.2.3", "localhost", "::1", "[::1]"})
        EXPECT_TRUE(isLoopback(a)) << a;
    for (const char* a : {"127.example.com", "127.0.0.1.example.com", "128.0.0.1", "0.0.0.0",
                          "::", "[::2]", "localhost.example", "1270.0.0.1"})
        EXPECT_FALSE(isLoopback(a)) << a;
}

TEST(ServeOptions, NamesThePageMayBeReachedUnder) {
    std::string error;
    // --host may repeat, and the names are kept in the order given; a missing or empty value fails
    // the parse.
    auto o = parseServeOptions({"--host", "pelta.firm.bg", "--port", "0", "--host", "erp"}, error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->hostNames, (std::vector<std::string>{"pelta.firm.bg", "erp"}));
    EXPECT_FALSE(parseServeOptions({"--host"}, error));
    EXPECT_EQ(error, "--host needs a value");
    EXPECT_FALSE(parseServeOptions({"--host", ""}, error));
}

TEST(CookieValue, TheNamedCookieOnly) {
    // The cookie name must match whole: a longer name containing it is skipped, an empty value
    // counts as none, and stray semicolons are passed over.
    EXPECT_EQ(cookieValue("a=b; pelta_session=abc;x=y", "pelta_session"), "abc");
    EXPECT_EQ(cookieValue("xpelta_session=abc; pelta_session2=d", "pelta_session"), "");
    EXPECT_EQ(cookieValue("pelta_session=", "pelta_session"), "");
    EXPECT_EQ(cookieValue(";;; pelta_session=z", "pelta_session"), "z");
    // eventNumber accepts decimal digits only and yields 0 for anything else, including more than
    // 18 digits.
    EXPECT_EQ(eventNumber("42"), 42u);
    EXPECT_EQ(eventNumber("4a"), 0u);
    EXPECT_EQ(eventNumber("1234567890123456789"), 0u) << "past 18 digits";
}

class StaticFiles : public ::testing::Test {
protected:
    // Builds index.html and assets/app.js inside the root, a secret outside it, and two links from
    // the root outward, one to the file and one to the folder.
    void SetUp() override {
        // The process id keeps concurrent runs apart, and remove_all clears any tree left by an
        // earlier run.
        base = fs::temp_directory_path() / ("pelta_web_" + std::to_string(::getpid()));
        fs::remove_all(base);
        fs::create_directories(base / "web" / "assets");
        fs::create_directories(base / "outside");
        write(base / "web" / "index.html", "<!doctype html>");
        write(base / "web" / "assets" / "app.js", "export {}");
        write(base / "outside" / "secret.txt", "secret");
        fs::create_symlink(base / "outside" / "secret.txt", base / "web" / "secret.js");
        fs::create_directory_symlink(base / "outside", base / "web" / "linked");
    }
    void TearDown() override { fs::remove_all(base); }
    static void write(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }
    std::optional<StaticFile> get(const std::string& path) {
        return readStaticFile((base / "web").string(), path);
    }
    fs::path base;
};

TEST_F(StaticFiles, ServesPlainFilesAndNothingALinkOrATrickReaches) {
    ASSERT_TRUE(get("/"));
    EXPECT_EQ(get("/")->bytes, "<!doctype html>");
    EXPECT_EQ(get("/")->contentType, "text/html; charset=utf-8");
    ASSERT_TRUE(get("/assets/app.js"));
    EXPECT_EQ(get("/assets/app.js")->contentType, "text/javascript; charset=utf-8");
    EXPECT_FALSE(get("/assets/")) << "no index there";
    EXPECT_FALSE(get("/secret.js")) << "a link to a file";
    EXPECT_FALSE(get("/linked/secret.txt")) << "a link to a folder";
    // The string is built with its length, 15, so the NUL stays inside it instead of ending the
    // literal at /index.html.
    EXPECT_FALSE(get(std::string("/index.html\0.js", 15))) << "a NUL cuts nothing short";
    EXPECT_FALSE(get("/../outside/secret.txt"));
    // Dot segments are refused even where they would resolve inside the root, and so is a doubled
    // slash; a folder named with or without its slash, or a path with no leading slash, gives
    // nothing.
    EXPECT_FALSE(get("/assets/../index.html"));
    EXPECT_FALSE(get("/./index.html"));
    EXPECT_FALSE(get("//index.html"));
    EXPECT_FALSE(get("/assets"));
    EXPECT_FALSE(get("index.html"));
}

TEST(LoginThrottle, FailuresSlowTheClientAndTheNameWithoutWaiting) {
    using namespace std::chrono;
    LoginThrottle::Options o;
    o.freeFailures = 2;
    o.firstDelay = seconds(1);
    o.maxDelay = seconds(4);
    LoginThrottle t(o);
    // Time is passed in rather than read, so the test moves the clock by hand, starting an hour
    // past the clock's epoch.
    const auto t0 = LoginThrottle::Clock::time_point{} + hours(1);
    t.failed("10.0.0.1", "admin", t0);
    t.failed("10.0.0.1", "admin", t0);
    EXPECT_EQ(t.wait("10.0.0.1", "admin", t0), seconds(0)) << "two free failures";
    t.failed("10.0.0.1", "admin", t0);
    // The third failure starts the first delay of one second, which holds for that client under
    // any name and for that name, in any case, from any client.
    EXPECT_EQ(t.wait("10.0.0.1", "admin", t0), seconds(1));
    EXPECT_EQ(t.wait("10.0.0.1", "other", t0), seconds(1)) << "the client waits for any name";
    EXPECT_EQ(t.wait("10.0.0.2", "ADMIN", t0), seconds(1)) << "the name waits for any client";
    EXPECT_EQ(t.wait("10.0.0.2", "other", t0), seconds(0));
    // At 1.5 s the one-second delay has run out, so nothing waits.
    EXPECT_EQ(t.wait("10.0.0.1", "admin", t0 + milliseconds(1500)), seconds(0));
    t.failed("10.0.0.1", "admin", t0 + seconds(2));
    // Each later failure doubles the delay, 2 s and then 4 s, and from there it stays at maxDelay.
    EXPECT_EQ(t.wait("10.0.0.1", "admin", t0 + seconds(2)), seconds(2));
    t.failed("10.0.0.1", "admin", t0 + seconds(4));
    EXPECT_EQ(t.wait("10.0.0.1", "admin", t0 + seconds(4)), seconds(4));
    t.failed("10.0.0.1", "admin", t0 + seconds(8));
    EXPECT_EQ(t.wait("10.0.0.1", "admin", t0 + seconds(8)), seconds(4)) << "the cap";
    // A success clears the waits of both the client and the name.
    t.succeeded("10.0.0.1", "admin");
    EXPECT_EQ(t.wait("10.0.0.1", "admin", t0 + seconds(8)), seconds(0));
}

TEST(SessionManager, AClientPastItsShareLosesOnlyItsOwnUnlistenedSession) {
    fixture::FixtureProvider provider(10);
    SessionOptions o = testing::noReaping();
    // At most two sessions per client and four in all.
    o.maxPerClient = 2;
    o.maxSessions = 4;
    SessionManager sessions(provider, o);
    auto tab = sessions.create("", "10.0.0.1");
    tab->events().attach();  // a page listens to it
    auto stray = sessions.create("", "10.0.0.1");
    auto other = sessions.create("", "10.0.0.2");
    auto third = sessions.create("", "10.0.0.1");
    ASSERT_TRUE(third);
    EXPECT_TRUE(stray->released());
    EXPECT_FALSE(tab->released());
    EXPECT_FALSE(other->released());
    third->events().attach();
    // With both remaining sessions listened to, a new one for that client is refused instead of
    // taking one of them.
    EXPECT_FALSE(sessions.create("", "10.0.0.1")) << "every session of the client is listened to";
    // tab, other, third and this session make four, the server's own limit, so the next client is
    // refused though it holds none.
    EXPECT_TRUE(sessions.create("", "10.0.0.3"));
    EXPECT_EQ(sessions.count(), 4u);
    EXPECT_FALSE(sessions.create("", "10.0.0.4")) << "the server's own limit";
    tab->events().detach();
    third->events().detach();
}

}  // namespace
}  // namespace pelta::shell
