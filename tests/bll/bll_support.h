// Shared helpers of the service tests: a temporary demo database, calls
// through bag bytes exactly as the library makes them, and a dump of every
// table to compare a database before and after a refused call.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bll/demo/demo.h"
#include "bll/service.h"
#include "bll/store/database.h"
#include "platform/data/propertybag.h"
#include "platform/data/recordset.h"

namespace bll_test {

using pelta::Ref;
using pelta::Variant;

// Collects what the service logs.
class RecordingLogger : public pelta::bll::Logger {
public:
    void log(std::string_view message) override { lines.emplace_back(message); }
    std::vector<std::string> lines;
};

struct Reply {
    bool success = false;
    Ref<pelta::PropertyBag> bag;

    Variant get(std::string_view name) const { return bag->readProperty(name); }
    bool has(std::string_view name) const { return bag->hasProperty(name); }
    Ref<pelta::Recordset> rs(std::string_view name) const {
        Variant v = bag->readProperty(name);
        return Ref<pelta::Recordset>(pelta::query<pelta::Recordset>(v.object()));
    }
    int32_t bllError() const {
        Variant v = bag->readProperty("BllError");
        return v.isEmpty() ? 0 : v.toLong();
    }
};

// Calls through IBllConnection with the request bag's bytes (empty bytes when
// the bag is null), then opens the response bag.
inline Reply call(PeltaNom15::IBllConnection& conn, const std::string& op,
                  const pelta::PropertyBag* request = nullptr) {
    pelta::Bytes req = request ? request->contents() : pelta::Bytes{};
    pelta::Bytes resp;
    pelta::ObjectRef context;
    Reply r;
    conn.Call(PeltaNom15::kBllCallKind, op, req, resp, 0, context, "", r.success);
    r.bag = pelta::PropertyBag::fromContents(resp);
    return r;
}

// The database a test runs on: a file in `dir`, or, when the tests are run
// against a server (PELTA_TEST_DATABASE=server with PELTA_TEST_PG naming the
// server), a fresh database there named after the test. Empty `name` for the
// file; the server database is dropped by dropTestDatabase.
inline std::string serverForTests() {
    const char* engine = std::getenv("PELTA_TEST_DATABASE");
    const char* server = std::getenv("PELTA_TEST_PG");
    if (!engine || std::string_view(engine) != "server" || !server) return {};
    return server;
}

inline std::string serverDatabaseName() {
    std::string name = "pelta_t" + std::to_string(::getpid()) + "_";
    for (char c : std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()))
        name +=
            std::isalnum(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(c)) : '_';
    return name.substr(0, 63);
}

inline std::string serverDatabaseUrl(const std::string& server, const std::string& name) {
    size_t slash = server.find(":///");
    size_t q = server.find('?');
    return server.substr(0, slash + 4) + name + (q == std::string::npos ? "" : server.substr(q));
}

// A demo database made with `o`: a file in `dir`, or on `server` (when
// given) a copy of a template database made once per build of the tests and
// per options.
inline std::string demoDatabase(const std::filesystem::path& dir, const pelta::bll::DemoOptions& o,
                                const std::string& server = serverForTests()) {
    if (server.empty()) {
        std::string path = (dir / "demo.db").string();
        pelta::bll::createDemoDatabase(path, o);
        return path;
    }
    std::string key =
        std::to_string(
            std::filesystem::last_write_time("/proc/self/exe").time_since_epoch().count()) +
        "|" + std::to_string(o.banks) + "|" + std::to_string(o.rateDays) + "|" +
        std::to_string(o.currenciesPerRate) + "|" + std::to_string(o.partners) + "|" +
        std::to_string(o.items) + "|" + std::to_string(o.generatedPrices) + "|" +
        std::to_string(o.priceLists) + "|" + std::to_string(o.seed);
    // The server's processes keep their media files in the folder they are
    // told: the test's own.
    ::setenv("PELTA_MEDIA_FOLDER", (dir / "media").c_str(), 1);
    std::string tpl = "pelta_tpl_" + std::to_string(std::hash<std::string>{}(key));
    std::string name = serverDatabaseName();
    auto admin = pelta::bll::openPostgres(server);
    auto run = [&](const std::string& sql) {
        auto st = admin->prepare(sql);
        while (st->step()) {
        }
    };
    // One process builds the template; the others wait for it.
    run("SELECT pg_advisory_lock(715071)");
    auto exists = admin->prepare("SELECT 1 FROM pg_database WHERE datname = ?1");
    exists->bindText(1, tpl);
    bool made = exists->step();
    exists.reset();
    if (!made) {
        // Built under a name of its own and renamed once whole, so that a
        // generator that fails leaves no half-filled template behind.
        std::string building = tpl + "_b";
        admin->execute("DROP DATABASE IF EXISTS " + building + " WITH (FORCE)");
        admin->execute("CREATE DATABASE " + building);
        try {
            pelta::bll::createDemoDatabase(serverDatabaseUrl(server, building), o);
        } catch (...) {
            run("SELECT pg_advisory_unlock(715071)");
            throw;
        }
        admin->execute("ALTER DATABASE " + building + " RENAME TO " + tpl);
    }
    admin->execute("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
    admin->execute("CREATE DATABASE " + name + " TEMPLATE " + tpl);
    run("SELECT pg_advisory_unlock(715071)");
    return serverDatabaseUrl(server, name);
}

inline void dropTestDatabase(const std::string& server = serverForTests()) {
    if (server.empty()) return;
    auto admin = pelta::bll::openPostgres(server);
    admin->execute("DROP DATABASE IF EXISTS " + serverDatabaseName() + " WITH (FORCE)");
}

// Every table's rows as text, in key order; but the log of changed rows
// that a file database keeps for the lists beside it, which a server has no
// use for.
inline std::string dump(const std::string& path) {
    auto db = pelta::bll::openDatabase(path);
    std::string out;
    for (const std::string& t : db->tables()) {
        if (t == "sys_revisionrows") continue;
        out += "[" + t + "]\n";
        auto st = db->prepare("SELECT * FROM " + db->quote(t) + " ORDER BY 1, 2");
        while (st->step()) {
            for (int c = 0; c < st->columnCount(); ++c) {
                Variant v = st->value(c);
                out += v.isNull() ? std::string("<null>") : v.toString();
                out += '|';
            }
            out += '\n';
        }
    }
    return out;
}

class BllTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("pelta_bll_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        pelta::bll::DemoOptions o;
        o.banks = 2;
        o.rateDays = 3;
        o.currenciesPerRate = 3;
        server_ = testServer();
        path_ = demoDatabase(dir_, o, server_);
        logger_ = std::make_shared<RecordingLogger>();
        admin_ = pelta::bll::Connection::open(path_, "admin", logger_);
    }
    void TearDown() override {
        admin_.reset();
        dropTestDatabase(server_);
        std::filesystem::remove_all(dir_);
    }
    // The server the test's database is made on; empty for a file.
    virtual std::string testServer() const { return serverForTests(); }

    // A scalar of the first row of a query on the admin's connection.
    Variant scalar(const std::string& sql, const std::vector<Variant>& params = {}) {
        auto st = admin_->database().prepare(sql);
        for (size_t i = 0; i < params.size(); ++i)
            st->bind(static_cast<int>(i + 1), params[i]);
        if (!st->step()) return Variant::null();
        return st->value(0);
    }
    std::string currencyId(const std::string& code) {
        Variant v = scalar("SELECT ID FROM nom_currencies WHERE Code = ?1", {Variant(code)});
        return v.isNull() ? std::string() : v.toString();
    }
    std::string bankId(const std::string& name) {
        Variant v = scalar("SELECT ID FROM nom_banks WHERE Name = ?1", {Variant(name)});
        return v.isNull() ? std::string() : v.toString();
    }

    std::filesystem::path dir_;
    std::string server_;
    std::string path_;
    std::shared_ptr<RecordingLogger> logger_;
    Ref<pelta::bll::Connection> admin_;
};

}  // namespace bll_test
