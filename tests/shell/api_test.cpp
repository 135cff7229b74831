/*
 * Drives the shell's JSON interface in-process against a fixture provider with 1000 numbered rows,
 * checking status codes, error bodies, login and its throttling, paging and sorting, dialogs,
 * detail forms and ending a session. Each test builds a provider, then a session manager over it,
 * then an Api over the manager, and sends requests through `call`, which attaches the current
 * session id. `start` must run first for any route that needs a session. Commands that ask a
 * question or show a notice block inside the call, so the test runs them with `std::async` and
 * reads the session's event channel to find and answer the dialog. After that, the blocked call
 * returns.
 */
#include "shell/api.h"

#include <gtest/gtest.h>

#include <future>

#include "fixture/fixture_screens.h"
#include "library/contracts/Constants.h"
#include "shell/session.h"
#include "shell_test_util.h"

namespace pelta::shell {
namespace {

using fixture::FixtureProvider;
using json = nlohmann::json;
using testing::nextEvent;

class ApiTest : public ::testing::Test {
protected:
    // The members are built in declaration order: provider, then sessions, then api. That order
    // matches the references each constructor takes, so reordering the fields would hand a
    // constructor an object that is not yet built.
    ApiTest() : provider(1000), sessions(provider, quiet()), api(sessions, ApiOptions{}) {}

    // Pushes the reap interval to an hour, so no reaping pass should touch the test's session
    // during its short run.
    static SessionOptions quiet() {
        SessionOptions o;
        o.reapInterval = std::chrono::hours(1);
        return o;
    }

    // `session` stays empty until `start` succeeds, so calls made before that go out without a
    // session. The query map is taken by value and moved into the request.
    ApiResponse call(const std::string& method, const std::string& path,
                     const std::string& body = {}, std::map<std::string, std::string> query = {}) {
        return api.handle(ApiRequest{method, path, std::move(query), body, session});
    }
    // A status of 300 or more is reported as a failure, but the body is still parsed. A body that
    // is not JSON would therefore throw here.
    json ok(const std::string& method, const std::string& path, const std::string& body = {},
            std::map<std::string, std::string> query = {}) {
        ApiResponse r = call(method, path, body, std::move(query));
        EXPECT_LT(r.status, 300) << method << " " << path << ": " << r.body;
        return json::parse(r.body);
    }
    // The ASSERT returns from this void helper on failure, leaving `session` empty. The cookie
    // must carry the same id as the body and be marked HttpOnly.
    void start() {
        ApiResponse r = call("POST", "/api/session", "{}");
        ASSERT_EQ(r.status, 201);
        session = json::parse(r.body)["session"];
        EXPECT_NE(r.setCookie.find("pelta_session=" + session), std::string::npos);
        EXPECT_NE(r.setCookie.find("HttpOnly"), std::string::npos);
    }
    // Opens the fixture's numbers list and returns the new screen's id, taken from the response
    // body.
    int64_t openList() {
        json screen = ok("POST", "/api/lists", R"({"id":"fixture.Numbers"})");
        return screen["id"];
    }
    // Precondition: `start` has run and the session has not ended. The result of `find` is
    // dereferenced without a check.
    Session& live() { return *sessions.find(session); }

    FixtureProvider provider;
    SessionManager sessions;
    Api api;
    std::string session;
};

TEST_F(ApiTest, MalformedRequestsGetAClearClientError) {
    start();
    int64_t list = openList();
    std::string s = "/api/screens/" + std::to_string(list);
    struct Case {
        const char* method;
        std::string path;
        std::string body;
        std::map<std::string, std::string> query;
        int status;
    };
    // Each row gives the status expected for one malformed request. Bad syntax or out-of-range
    // values get 400, and unknown screens, paths or dialogs get 404. Examples: count 0 and count
    // 100000 both get 400, and offset "1e3" gets 400 because it is not a plain integer. Command
    // "101" as a string, 1.5, or 2^64−1 all get 400. The dialog id "x" gets 400, but the
    // well-formed id 5 with a valid button body gets 404 because no such dialog is open.
    const Case cases[] = {
        {"POST", "/api/lists", "{not json", {}, 400},
        {"POST", "/api/lists", "[1,2]", {}, 400},
        {"POST", "/api/lists", "{}", {}, 400},
        {"POST", "/api/lists", R"({"id":42})", {}, 400},
        {"POST", "/api/lists", R"({"id":""})", {}, 400},
        {"GET", "/api/screens/abc", "", {}, 400},
        {"GET", "/api/screens/-1", "", {}, 400},
        {"GET", "/api/screens/99999999999999999999999", "", {}, 400},
        {"GET", "/api/screens/77", "", {}, 404},
        {"GET", s + "/rows", "", {{"count", "0"}}, 400},
        {"GET", s + "/rows", "", {{"count", "100000"}}, 400},
        {"GET", s + "/rows", "", {{"offset", "1e3"}}, 400},
        {"GET", s + "/rows", "", {{"sort", "Nope:asc"}}, 400},
        {"GET", s + "/rows", "", {{"sort", "Code:sideways"}}, 400},
        {"GET", s + "/rows", "", {{"grid", "other"}}, 400},
        {"POST", s + "/execute", R"({"command":"101"})", {}, 400},
        {"POST", s + "/execute", R"({"command":1.5})", {}, 400},
        {"POST", s + "/execute", R"({"command":18446744073709551615})", {}, 400},
        {"POST", s + "/execute", R"({"command":205,"selected":"N1"})", {}, 400},
        {"POST", s + "/execute", R"({"command":205,"selected":[1]})", {}, 400},
        {"POST", s + "/values", R"({"control":"nothing","value":1})", {}, 400},
        {"POST", s + "/values", R"({"control":"geCtl"})", {}, 400},
        {"POST", s + "/values", R"({"control":"geCtl","value":{"a":1}})", {}, 400},
        {"POST", "/api/dialog/x", R"({"button":1})", {}, 400},
        {"POST", "/api/dialog/5", R"({"button":"yes"})", {}, 400},
        {"POST", "/api/dialog/5", R"({"button":6})", {}, 404},
        {"GET", "/api/dialog/5", "", {}, 405},
        {"PUT", "/api/navigation", "", {}, 405},
        {"GET", "/api/nothing", "", {}, 404},
        {"GET", "/elsewhere", "", {}, 404},
        {"GET", s + "/rows/more", "", {}, 404},
    };
    for (const Case& c : cases) {
        ApiResponse r = call(c.method, c.path, c.body, c.query);
        EXPECT_EQ(r.status, c.status) << c.method << " " << c.path << " " << c.body;
        // Parsing with exceptions off turns a non-JSON body into a discarded value. That fails
        // `is_object` instead of aborting the loop.
        json body = json::parse(r.body, nullptr, false);
        ASSERT_TRUE(body.is_object()) << r.body;
        EXPECT_EQ(body["error"]["status"], c.status);
        const std::string text = body["error"]["message"];
        // Finding the UTF-8 lead byte 0xD0 shows the message holds Cyrillic. The next check shows
        // it holds no Latin letter.
        EXPECT_NE(text.find("\xD0"), std::string::npos) << "Bulgarian: " << text;
        EXPECT_EQ(text.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"),
                  std::string::npos)
            << text;
        // Every refusal also carries a machine-readable code next to the human message.
        EXPECT_FALSE(body["error"]["code"].get<std::string>().empty());
    }
    // The session is unharmed.
    EXPECT_EQ(ok("GET", s)["caption"], "Числа");
}

TEST_F(ApiTest, RequestsWithoutASessionAreRefused) {
    // An empty id, a short numeric id, a path-like id and a 32-character id are all unknown, so
    // each gets 401.
    for (std::string id : std::vector<std::string>{"", "0123", "../../etc", std::string(32, 'a')}) {
        session = id;
        EXPECT_EQ(call("GET", "/api/navigation").status, 401) << id;
    }
    EXPECT_EQ(call("GET", "/api/info").status, 200);  // the one open door
}

TEST_F(ApiTest, ALoginIsAskedWhenTheServerRequiresOne) {
    ApiOptions o;
    o.requireLogin = true;
    o.checkLogin = [](const std::string& user, const std::string& password) {
        return user == "admin" && password == "дълга парола";
    };
    Api guarded(sessions, o);
    auto login = [&](const std::string& body) {
        return guarded.handle({"POST", "/api/session", {}, body, {}});
    };
    // An empty body, a wrong password, a missing user and an unknown user all give 401. A user of
    // the wrong JSON type gives 400, so the field's type is checked before the credentials are.
    EXPECT_EQ(login("{}").status, 401);
    EXPECT_EQ(login(R"({"user":"admin","password":"дълга"})").status, 401);
    EXPECT_EQ(login(R"({"password":"дълга парола"})").status, 401) << "a user is required";
    EXPECT_EQ(login(R"({"user":"nobody","password":"дълга парола"})").status, 401);
    EXPECT_EQ(login(R"({"user":5,"password":"дълга парола"})").status, 400);
    ApiResponse r = login(R"({"user":"admin","password":"дълга парола"})");
    ASSERT_EQ(r.status, 201);
    std::string id = json::parse(r.body)["session"];
    // The accepted login is remembered on the session it creates.
    EXPECT_EQ(sessions.find(id)->userName(), "admin");
    EXPECT_EQ(guarded.handle({"GET", "/api/navigation", {}, "", id}).status, 200);
    EXPECT_EQ(json::parse(guarded.handle({"GET", "/api/info", {}, "", {}}).body)["login"], true);
}

TEST_F(ApiTest, GuessingIsRefusedAtOnceAfterAFewFailuresAndOthersGoOn) {
    ApiOptions o;
    o.requireLogin = true;
    o.checkLogin = [](const std::string&, const std::string& password) {
        return password == "дълга парола";
    };
    Api guarded(sessions, o);
    auto login = [&](const std::string& client, const std::string& user,
                     const std::string& password) {
        // `client` is set after construction; it is the address that throttling is counted
        // against.
        ApiRequest r{
            "POST", "/api/session", {}, json{{"user", user}, {"password", password}}.dump(), {}};
        r.client = client;
        return guarded.handle(r);
    };
    for (int i = 0; i < 6; ++i)  // five free failures, and the one that starts the wait
        EXPECT_EQ(login("10.0.0.9", "admin", "guess").status, 401);
    ApiResponse slowed = login("10.0.0.9", "admin", "дълга парола");
    EXPECT_EQ(slowed.status, 429) << "even the right password waits its turn";
    EXPECT_EQ(slowed.retryAfter, "1");
    EXPECT_EQ(json::parse(slowed.body)["error"]["message"],
              "Твърде много неуспешни опити за вход. Опитайте отново по-късно.");
    EXPECT_EQ(json::parse(slowed.body)["error"]["code"], "login-throttled");
    EXPECT_EQ(login("10.0.0.9", "operator", "guess").status, 429) << "the client waits";
    EXPECT_EQ(login("10.0.0.7", "admin", "дълга парола").status, 429) << "the name waits";
    EXPECT_EQ(login("10.0.0.7", "operator", "дълга парола").status, 201);
    // Without a session, /api/info shows only the program, an empty version and the login flag.
    EXPECT_EQ(json::parse(guarded.handle({"GET", "/api/info", {}, "", {}}).body),
              (json{{"program", "pelta"}, {"version", ""}, {"login", true}}))
        << "no file names for anyone";
}

TEST_F(ApiTest, RowsTravelOnePageAtATimeInTheAskedOrder) {
    start();
    int64_t list = openList();
    std::string rows = "/api/screens/" + std::to_string(list) + "/rows";

    // Offset 10 gives index 10, whose Code is 11. Indexes count from 0, while the fixture's codes
    // start at 1.
    json page = ok("GET", rows, "", {{"offset", "10"}, {"count", "5"}});
    EXPECT_EQ(page["total"], 1000);
    ASSERT_EQ(page["rows"].size(), 5u);
    EXPECT_EQ(page["rows"][0]["index"], 10);
    EXPECT_EQ(page["rows"][0]["cells"][0], 11);  // Code
    EXPECT_EQ(page["rows"][0]["cells"][1], "Ред 11");
    EXPECT_TRUE(page["rows"][0]["cells"][2].is_string());  // exact decimals travel as text

    // Sorted by Code descending, the first three codes are 1000, 999 and 998. The top row's key is
    // "N999", so keys follow the row's index and not its Code.
    page = ok("GET", rows, "", {{"count", "3"}, {"sort", "Code:desc"}});
    EXPECT_EQ(page["rows"][0]["cells"][0], 1000);
    EXPECT_EQ(page["rows"][2]["cells"][0], 998);
    EXPECT_EQ(page["rows"][0]["key"], "N999");

    // Offset 998 with count 50 returns only indexes 998 and 999. Offset 5000 returns an empty page
    // with no error, and the total stays 1000.
    page = ok("GET", rows, "", {{"offset", "998"}, {"count", "50"}});
    EXPECT_EQ(page["rows"].size(), 2u);  // the end of the list cuts the page
    page = ok("GET", rows, "", {{"offset", "5000"}, {"count", "50"}});
    EXPECT_EQ(page["rows"].size(), 0u);
    EXPECT_EQ(page["total"], 1000);

    json screen = ok("GET", "/api/screens/" + std::to_string(list));
    EXPECT_EQ(screen["kind"], "list");
    EXPECT_EQ(screen["grids"][0]["rowCount"], 1000);
    EXPECT_EQ(screen["grids"][0]["columns"][1]["caption"], "Име");
    json commands = screen["commands"];
    ASSERT_EQ(commands[0]["id"], PeltaNom15::kCmdNew);
    EXPECT_EQ(commands[0]["caption"], "Ново число...");  // the shortcut is taken out...
    EXPECT_EQ(commands[0]["shortcut"], "Ctrl+N");        // ...and given apart
    EXPECT_EQ(commands[2]["shortcut"], "Del");           // standard commands have theirs
    EXPECT_EQ(commands[3]["shortcut"], "F5");
}

TEST_F(ApiTest, AQuestionAnsweredInThePageLetsTheCommandFinish) {
    start();
    int64_t list = openList();
    std::string base = "/api/screens/" + std::to_string(list);
    // The last sequence is captured before the command starts, so `nextEvent` only sees events
    // caused by this test.
    uint64_t seen = live().events().lastSequence();

    // The delete command waits in the call until its question is answered, so it runs on its own
    // thread.
    auto executing = std::async(std::launch::async, [&] {
        return call("POST", base + "/execute", R"({"command":205,"current":"N3"})");
    });
    json dialog = nextEvent(live().events(), "dialog", seen);
    EXPECT_EQ(dialog["text"], "Желаете ли да изтриете избраните числа?");
    // A wrong button is refused and the question still waits.
    std::string answer = "/api/dialog/" + std::to_string(dialog["id"].get<int64_t>());
    // Button 1 is refused with 400 and the question stays open. Button 6 is then accepted, and the
    // blocked command finishes.
    EXPECT_EQ(call("POST", answer, R"({"button":1})").status, 400);
    EXPECT_EQ(ok("POST", answer, R"({"button":6})")["answered"], true);

    ApiResponse done = executing.get();
    EXPECT_EQ(done.status, 200);
    EXPECT_EQ(json::parse(done.body)["handled"], true);
    // One row was deleted, a refresh event names the list's screen, and the total drops from 1000
    // to 999.
    EXPECT_EQ(provider.journal().rowsDeleted, 1);
    EXPECT_EQ(nextEvent(live().events(), "refresh", seen)["screen"], list);
    EXPECT_EQ(ok("GET", base + "/rows", "", {{"count", "1"}})["total"], 999);
}

TEST_F(ApiTest, DetailFormsOpenValidateAndSave) {
    start();
    int64_t list = openList();
    uint64_t seen = live().events().lastSequence();
    // Command 101 opens a new screen. The "screen" event with change "opened" carries that form's
    // id.
    ok("POST", "/api/screens/" + std::to_string(list) + "/execute", R"({"command":101})");
    json opened = nextEvent(live().events(), "screen", seen);
    EXPECT_EQ(opened["change"], "opened");
    std::string form = "/api/screens/" + std::to_string(opened["screen"].get<int64_t>());

    json screen = ok("GET", form);
    EXPECT_EQ(screen["kind"], "detail");
    EXPECT_EQ(screen["controls"][1]["name"], "txtName");
    EXPECT_EQ(screen["controls"][1]["hint"], "Въведете име");
    EXPECT_EQ(screen["controls"][3]["value"], true);

    // Saving without a name shows the message at the name field and saves nothing.
    auto saving = std::async(std::launch::async, [&] { return call("POST", form + "/save"); });
    json notice = nextEvent(live().events(), "dialog", seen);
    EXPECT_EQ(notice["kind"], "notice");
    EXPECT_EQ(notice["control"], "txtName");
    EXPECT_EQ(notice["text"], "Моля въведете име");
    // Button 1 dismisses the notice. Only then does the pending save return, with saved false.
    ok("POST", "/api/dialog/" + std::to_string(notice["id"].get<int64_t>()), R"({"button":1})");
    EXPECT_EQ(json::parse(saving.get().body)["saved"], false);

    // A value that does not fit its control is refused as a bad request.
    EXPECT_EQ(call("POST", form + "/values", R"({"control":"txtAmount","value":"много"})").status,
              400);
    ok("POST", form + "/values", R"({"control":"txtName","value":"Ново число"})");
    ok("POST", form + "/values", R"({"control":"txtAmount","value":"12.345"})");
    EXPECT_EQ(ok("POST", form + "/save")["saved"], true);
    // The amount is read back as the text "12.345", not as a number.
    EXPECT_EQ(ok("GET", form)["controls"][2]["value"], "12.345");

    // Offset 1000 is the 1001st row, the one the save just added.
    json last = ok("GET", "/api/screens/" + std::to_string(list) + "/rows", "",
                   {{"offset", "1000"}, {"count", "1"}});
    EXPECT_EQ(last["total"], 1001);
    EXPECT_EQ(last["rows"][0]["cells"][1], "Ново число");

    // Closing the form: nothing unsaved, so nothing is asked.
    EXPECT_EQ(ok("DELETE", form)["closed"], true);
    // Once the form is closed, its id is unknown and answers 404.
    EXPECT_EQ(call("GET", form).status, 404);
}

TEST_F(ApiTest, AnEndedSessionAnswersGoneOrUnknown) {
    start();
    // Ending the session makes its id unknown (401), and the provider's journal counts one
    // termination.
    ok("DELETE", "/api/session");
    EXPECT_EQ(call("GET", "/api/navigation").status, 401);
    EXPECT_EQ(provider.journal().sessionsTerminated, 1);
}

TEST_F(ApiTest, AListThatCannotBeCreatedIsAnErrorOfItsOwn) {
    start();
    // An unknown list id gets 422 with its own code, "unknown-list", and no screen is left open
    // afterwards.
    ApiResponse r = call("POST", "/api/lists", R"({"id":"fixture.Missing"})");
    EXPECT_EQ(r.status, 422);
    EXPECT_EQ(json::parse(r.body)["error"]["message"], "Няма такъв списък.");
    EXPECT_EQ(json::parse(r.body)["error"]["code"], "unknown-list");
    EXPECT_EQ(ok("GET", "/api/screens")["screens"].size(), 0u);
}

}  // namespace
}  // namespace pelta::shell
