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
    std::string message;  // the error's, empty on success
};

class ApiRoutesTest : public ::testing::Test {
protected:
    ApiRoutesTest()
        : provider(10), sessions(provider, testing::noReaping()), api(sessions, ApiOptions{}) {}

    Answer ask(const std::string& method, const std::string& path, const std::string& body = {}) {
        ApiResponse r = api.handle(ApiRequest{method, path, {}, body, session});
        json j = json::parse(r.body);
        return {r.status, j.contains("error") ? j["error"]["message"].get<std::string>() : ""};
    }

    fixture::FixtureProvider provider;
    SessionManager sessions;
    Api api;
    std::string session;
};

void expectAnswer(const Answer& a, int status, const std::string& message, const char* what) {
    EXPECT_EQ(a.status, status) << what;
    EXPECT_EQ(a.message, message) << what;
}

TEST_F(ApiRoutesTest, WithoutASessionOnlyTheOpenPathsAnswer) {
    expectAnswer(ask("GET", "//api//info/"), 200, "", "empty segments do not count");
    expectAnswer(ask("PUT", "/api/info"), 405, "Method not allowed", "an open path");
    const std::string noSession = "No session; start one first";
    expectAnswer(ask("DELETE", "/api/session"), 401, noSession, "ending needs the session");
    expectAnswer(ask("PUT", "/api/session"), 401, noSession, "a path not all open");
    expectAnswer(ask("GET", "/api/nothing"), 401, noSession, "unknown, but under /api");
    expectAnswer(ask("GET", "/elsewhere"), 404, "No such resource", "not the interface");
    expectAnswer(ask("GET", "/api"), 404, "No such resource", "the interface itself");
}

TEST_F(ApiRoutesTest, InASessionTheRouteThenItsIdsThenTheBodyThenTheScreen) {
    ApiResponse started = api.handle(ApiRequest{"POST", "/api/session", {}, "", {}});
    ASSERT_EQ(started.status, 201);
    session = json::parse(started.body)["session"];

    expectAnswer(ask("PUT", "/api/session"), 405, "Method not allowed", "session");
    expectAnswer(ask("GET", "/api/nothing"), 404, "No such resource", "unknown path");
    expectAnswer(ask("GET", "/api/navigation/more"), 404, "No such resource", "longer path");
    expectAnswer(ask("GET", "/api/screens/1/nothing"), 404, "No such resource", "unknown action");
    expectAnswer(ask("GET", "/api/dialog/x"), 405, "Method not allowed", "method before id");
    expectAnswer(ask("POST", "/api/dialog/x", "{bad"), 400, "Bad dialog id", "id before body");
    expectAnswer(ask("POST", "/api/screens/abc/save", "{bad"), 400, "Bad screen id",
                 "screen id before body");
    expectAnswer(ask("DELETE", "/api/screens/0"), 400, "screen id out of range", "id zero");
    expectAnswer(ask("POST", "/api/screens/77/save", "{bad"), 400, "The body is not valid JSON",
                 "body before the screen");
    expectAnswer(ask("POST", "/api/screens/77/execute", R"({"command":"x"})"), 400,
                 "Field \"command\" must be a whole number", "fields before the screen");
    expectAnswer(ask("POST", "/api/screens/77/save", "{}"), 404, "No such screen", "no screen");
    expectAnswer(ask("POST", "/api/dialog/3", R"({"button":1})"), 404, "No such dialog is waiting",
                 "no dialog");

    // A closing tab's beacon sends what it likes: its body is not read.
    expectAnswer(ask("POST", "/api/session/close", "not json"), 200, "", "beacon");
    expectAnswer(ask("GET", "/api/navigation"), 401, "No session; start one first", "closed");
}

}  // namespace
}  // namespace pelta::shell
