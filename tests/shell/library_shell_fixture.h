// The shell over the real library, framework and service on a temporary
// demo database, driven through the JSON interface as the page drives it:
// the set-up the shell's screen tests share.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "bll/demo/demo.h"
#include "bll/service.h"
#include "bll/store/database.h"
#include "shell/api.h"
#include "shell/library_host.h"
#include "shell/screens/adapter.h"
#include "shell/session.h"
#include "shell_test_util.h"

namespace pelta::shell::testing {

// Each test gets its own temporary folder, a small demo database, the library host, a session
// manager, the JSON interface and one open session, all built in SetUp and released in TearDown.
class LibraryShellTest : public ::testing::Test {
protected:
    using json = nlohmann::json;

    void SetUp() override {
        // mkdtemp rewrites the XXXXXX in place, so the template has to be a writable char array
        // rather than a string literal.
        char tmpl[] = "/tmp/pelta_shell_lib_XXXXXX";
        dir_ = ::mkdtemp(tmpl);
        ::setenv("PELTA_REGISTRY", (dir_ / "registry.ini").c_str(), 1);
        ::setenv("PELTA_LOG_FOLDER", (dir_ / "logs").c_str(), 1);
        db_ = (dir_ / "demo.db").string();
        // The demo is kept small: 2 banks, 3 days of rates and 2 currencies per rate.
        pelta::bll::DemoOptions demo;
        demo.banks = 2;
        demo.rateDays = 3;
        demo.currenciesPerRate = 2;
        pelta::bll::createDemoDatabase(db_, demo);

        FrameworkOptions fo;
        fo.database = db_;
        auto adapter = frameworkListAdapter(fo);  // the framework before the library
        library_ = std::make_unique<LibraryHost>(PELTA_LIBRARY_FILE);
        // The framework's list adapter is moved into the host, so `adapter` is empty after this
        // line.
        library_->setListAdapter(std::move(adapter));
        SessionOptions so;
        // With a reap interval of an hour, no reaping pass is due within a test's run.
        so.reapInterval = std::chrono::hours(1);
        sessions_ = std::make_unique<SessionManager>(*library_, so);
        api_ = std::make_unique<Api>(*sessions_, ApiOptions{});
        // This request goes out while session_ is still empty; the returned id then rides on every
        // later call.
        session_ = ok("POST", "/api/session", "{}")["session"];
    }

    // Objects are released in the reverse order of construction: Api holds the SessionManager by
    // reference, and the SessionManager holds the LibraryHost, so the holders go first.
    void TearDown() override {
        api_.reset();
        sessions_.reset();
        library_.reset();
        ::unsetenv("PELTA_REGISTRY");
        ::unsetenv("PELTA_LOG_FOLDER");
        // The error_code overload keeps a failed removal from throwing inside TearDown.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    ApiResponse call(const std::string& method, const std::string& path,
                     const std::string& body = {}, std::map<std::string, std::string> query = {}) {
        // Every request carries the fixture's session, so tests act as the one open page.
        return api_->handle(ApiRequest{method, path, std::move(query), body, session_});
    }
    json ok(const std::string& method, const std::string& path, const std::string& body = {},
            std::map<std::string, std::string> query = {}) {
        ApiResponse r = call(method, path, body, std::move(query));
        // Any status of 300 or more is reported but does not stop the test, and the body is still
        // parsed as JSON.
        EXPECT_LT(r.status, 300) << method << " " << path << ": " << r.body;
        return json::parse(r.body);
    }
    // The result of find is dereferenced without a check, so this is valid only while the session
    // is open.
    Session& live() { return *sessions_->find(session_); }

    // Each query opens its own connection to the database file and returns the first column of the
    // first row, or an empty string when there is no row.
    std::string scalar(const std::string& sql) {
        auto db = pelta::bll::openDatabase(db_);
        auto st = db->prepare(sql);
        return st->step() ? st->value(0).toString() : std::string();
    }
    // With no row, the empty string makes std::stoll throw std::invalid_argument.
    int64_t count(const std::string& sql) { return std::stoll(scalar(sql)); }

    // For example, path(5, "rows") gives "/api/screens/5/rows" and path(5) gives "/api/screens/5".
    static std::string path(int64_t screen, const std::string& action = {}) {
        return "/api/screens/" + std::to_string(screen) + (action.empty() ? "" : "/" + action);
    }

    std::filesystem::path dir_;
    std::string db_;
    std::unique_ptr<LibraryHost> library_;
    std::unique_ptr<SessionManager> sessions_;
    std::unique_ptr<Api> api_;
    std::string session_;
};

}  // namespace pelta::shell::testing
