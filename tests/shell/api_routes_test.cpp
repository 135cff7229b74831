// How a request finds its route: the session is asked before an unknown path
// is refused, except on the paths anyone may use; then the path's ids, the
// body and its fields are read, and only then the screen is looked up.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "fixture/fixture_screens.h"
#include "shell/api.h"
#include "shell/session.h"
#include "shell_test_util.h"

namespace pelta::shell {
namespace {

using json = nlohmann::json;

struct Answer {
    int status;
    std::string code;  // the error's, empty on success
};

class ApiRoutesTest : public ::testing::Test {
protected:
    ApiRoutesTest()
        : provider(10), sessions(provider, testing::noReaping()), api(sessions, ApiOptions{}) {}

    Answer ask(const std::string& method, const std::string& path, const std::string& body = {}) {
        ApiResponse r = api.handle(ApiRequest{method, path, {}, body, session});
        json j = json::parse(r.body);
        if (!j.contains("error")) return {r.status, ""};
        // What the person reads is Bulgarian: Cyrillic, and no Latin letter.
        const std::string text = j["error"]["message"];
        EXPECT_NE(text.find("\xD0"), std::string::npos) << text;
        EXPECT_EQ(text.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"),
                  std::string::npos)
            << text;
        return {r.status, j["error"]["code"]};
    }

    fixture::FixtureProvider provider;
    SessionManager sessions;
    Api api;
    std::string session;
};

void expectAnswer(const Answer& a, int status, const std::string& code, const char* what) {
    EXPECT_EQ(a.status, status) << what;
    EXPECT_EQ(a.code, code) << what;
}

TEST_F(ApiRoutesTest, WithoutASessionOnlyTheOpenPathsAnswer) {
    expectAnswer(ask("GET", "//api//info/"), 200, "", "empty segments do not count");
    expectAnswer(ask("PUT", "/api/info"), 405, "method-not-allowed", "an open path");
    const std::string noSession = "no-session";
    expectAnswer(ask("DELETE", "/api/session"), 401, noSession, "ending needs the session");
    expectAnswer(ask("PUT", "/api/session"), 401, noSession, "a path not all open");
    expectAnswer(ask("GET", "/api/nothing"), 401, noSession, "unknown, but under /api");
    expectAnswer(ask("GET", "/elsewhere"), 404, "not-found", "not the interface");
    expectAnswer(ask("GET", "/api"), 404, "not-found", "the interface itself");
}

TEST_F(ApiRoutesTest, InASessionTheRouteThenItsIdsThenTheBodyThenTheScreen) {
    ApiResponse started = api.handle(ApiRequest{"POST", "/api/session", {}, "", {}});
    ASSERT_EQ(started.status, 201);
    session = json::parse(started.body)["session"];

    expectAnswer(ask("PUT", "/api/session"), 405, "method-not-allowed", "session");
    expectAnswer(ask("GET", "/api/nothing"), 404, "not-found", "unknown path");
    expectAnswer(ask("GET", "/api/navigation/more"), 404, "not-found", "longer path");
    expectAnswer(ask("GET", "/api/screens/1/nothing"), 404, "not-found", "unknown action");
    expectAnswer(ask("GET", "/api/dialog/x"), 405, "method-not-allowed", "method before id");
    expectAnswer(ask("POST", "/api/dialog/x", "{bad"), 400, "bad-value", "id before body");
    expectAnswer(ask("POST", "/api/screens/abc/save", "{bad"), 400, "bad-value",
                 "screen id before body");
    expectAnswer(ask("DELETE", "/api/screens/0"), 400, "out-of-range", "id zero");
    expectAnswer(ask("POST", "/api/screens/77/save", "{bad"), 400, "bad-body",
                 "body before the screen");
    expectAnswer(ask("POST", "/api/screens/77/execute", R"({"command":"x"})"), 400, "bad-field",
                 "fields before the screen");
    expectAnswer(ask("POST", "/api/screens/77/save", "{}"), 404, "no-screen", "no screen");
    expectAnswer(ask("POST", "/api/dialog/3", R"({"button":1})"), 404, "no-dialog", "no dialog");

    // A closing tab's beacon sends what it likes: its body is not read.
    expectAnswer(ask("POST", "/api/session/close", "not json"), 200, "", "beacon");
    expectAnswer(ask("GET", "/api/navigation"), 401, "no-session", "closed");
}

}  // namespace
}  // namespace pelta::shell
