// Two `pelta serve` processes on one server database, as two sets of
// workstations behind a proxy use them, each driven over HTTP as its page
// drives it: both open the same item, the first saves, and the second's save
// over what it read is refused with the concurrent-change message while the
// first's change stays. On the server named by PELTA_TEST_PG; skipped
// without one.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>

#include "bll/demo/demo.h"
#include "bll/service.h"
#include "bll/store/database.h"
#include "tests/shell/http_client.h"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using pelta::shell::testing::Connection;
using pelta::shell::testing::request;

std::string databaseOn(const std::string& server, const std::string& name) {
    const size_t slash = server.find(":///");
    const size_t query = server.find('?');
    return server.substr(0, slash + 4) + name +
           (query == std::string::npos ? "" : server.substr(query));
}

std::string readFile(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A `pelta serve` process on `database`, its output in `dir`.
class Process {
public:
    // In the child, standard output and error both go to out.txt, and the registry, logs, data and
    // config point into `dir`, so the two processes share only the database. `_exit(127)` runs
    // only if `execl` fails, and it keeps the child from carrying on inside the test. The parent
    // keeps the child's pid.
    Process(const fs::path& dir, const std::string& database) : dir_(dir) {
        fs::create_directories(dir);
        pid_ = ::fork();
        if (pid_ == 0) {
            const int out = ::open((dir / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(out, 1);
            ::dup2(out, 2);
            ::setenv("PELTA_REGISTRY", (dir / "registry.ini").c_str(), 1);
            ::setenv("PELTA_LOG_FOLDER", (dir / "logs").c_str(), 1);
            ::setenv("XDG_DATA_HOME", dir.c_str(), 1);
            ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
            ::execl(PELTA_TOOL_FILE, PELTA_TOOL_FILE, "serve", "--port", "0", "--db",
                    database.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    // `pid_` is 0 when `port()` has already reaped an ended child, so no signal goes to a pid that
    // may have been reused.
    ~Process() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    // The port it serves on, once it says so; 0 when it ended first.
    int port() {
        constexpr std::string_view kServing = "serving on http://127.0.0.1:";
        for (;;) {
            const std::string out = readFile(dir_ / "out.txt");
            if (size_t at = out.find(kServing); at != std::string::npos)
                return std::atoi(out.c_str() + at + kServing.size());
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = 0;
                ADD_FAILURE() << "pelta serve ended:\n" << out;
                return 0;
            }
            std::this_thread::yield();
            ::usleep(20000);
        }
    }
    std::string output() const { return readFile(dir_ / "out.txt"); }

private:
    fs::path dir_;
    pid_t pid_ = 0;
};

// A browser's session with one process: its requests and its events.
class Page {
public:
    // Opens a session, then holds a raw socket for the event stream, because that GET answer never
    // ends and is read piece by piece by `next()`. `header()` ends in its own CRLF, and the extra
    // "\r\n" closes the request's headers.
    explicit Page(int port) : port_(port) {
        json s = json::parse(request(port, "POST", "/api/session", "{}").body);
        session_ = s.at("session");
        events_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(events_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
            throw std::runtime_error("cannot connect");
        timeval tv{30, 0};  // a server that says nothing fails the test instead of hanging it
        ::setsockopt(events_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        const std::string get =
            "GET /api/events?after=0 HTTP/1.1\r\nHost: 127.0.0.1\r\n" + header() + "\r\n";
        ::send(events_, get.data(), get.size(), MSG_NOSIGNAL);
    }
    ~Page() { ::close(events_); }
    // The page owns the event socket, and a copy would close it twice.
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;
    // An empty answer body reads as an empty object, so callers can index it without a parse
    // error.
    json post(const std::string& path, const json& body) {
        auto r = request(port_, "POST", path, body.dump(), header());
        EXPECT_LT(r.status, 300) << path << ": " << r.head << r.body;
        return r.body.empty() ? json::object() : json::parse(r.body);
    }
    json get(const std::string& path) {
        auto r = request(port_, "GET", path, {}, header());
        EXPECT_LT(r.status, 300) << path << ": " << r.head << r.body;
        return json::parse(r.body);
    }
    // A request sent now whose answer is read later (it waits for a dialog).
    std::unique_ptr<Connection> send(const std::string& path, const json& body) {
        auto c = std::make_unique<Connection>(port_);
        const std::string b = body.dump();
        c->send("POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
                header() + "Content-Type: application/json\r\nContent-Length: " +
                std::to_string(b.size()) + "\r\n\r\n" + b);
        return c;
    }
    // The data of the next event of `type` the stream carries.
    json next(const std::string& type) {
        const std::string marker = "event: " + type + "\ndata: ";
        for (;;) {
            size_t at = stream_.find(marker, seen_);
            size_t end = at == std::string::npos ? at : stream_.find('\n', at + marker.size());
            if (end != std::string::npos) {
                seen_ = end;
                return json::parse(stream_.substr(at + marker.size(), end - at - marker.size()));
            }
            char chunk[4096];
            const ssize_t n = ::recv(events_, chunk, sizeof chunk, 0);
            if (n <= 0) throw std::runtime_error("the event stream ended before a " + type);
            stream_.append(chunk, static_cast<size_t>(n));
        }
    }
    // The detail form of the item of `code` opened from the items list.
    int64_t openItem(const std::string& code) {
        // Opens the items list, finds the key of the row that has a cell equal to `code`, runs
        // command 102 on it, and then reads screen events until one opens a screen other than the
        // list.
        const int64_t list = post("/api/lists", {{"id", "PeltaNom15.ctxItems"}}).at("id");
        const json rows = get(path(list, "rows") + "?count=50");
        std::string key;
        for (const json& row : rows.at("rows"))
            for (const json& cell : row.at("cells"))
                if (cell == code) key = row.at("key");
        EXPECT_FALSE(key.empty()) << rows.dump();
        EXPECT_EQ(post(path(list, "execute"), {{"command", 102}, {"current", key}})["handled"],
                  true);
        for (;;) {
            const json shown = next("screen");
            if (shown.at("change") == "opened" && shown.at("screen") != list)
                return shown.at("screen");
        }
    }
    // For example, `path(7, "save")` gives "/api/screens/7/save".
    static std::string path(int64_t screen, const std::string& action) {
        return "/api/screens/" + std::to_string(screen) + "/" + action;
    }

private:
    std::string header() const { return "X-Pelta-Session: " + session_ + "\r\n"; }
    int port_;
    std::string session_;
    int events_ = -1;  // the event stream's socket
    std::string stream_;
    size_t seen_ = 0;
};

class TwoProcesses : public ::testing::Test {
protected:
    // The database name carries the pid, so runs at the same time do not share a database. `WITH
    // (FORCE)` drops a database left by an earlier run even if connections are still open to it.
    void SetUp() override {
        const char* server = std::getenv("PELTA_TEST_PG");
        if (!server || !*server) GTEST_SKIP() << "PELTA_TEST_PG names no server";
        server_ = server;
        name_ = "pelta_two_" + std::to_string(::getpid());
        dir_ = fs::temp_directory_path() / name_;
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        auto admin = pelta::bll::openPostgres(server_);
        admin->execute("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
        admin->execute("CREATE DATABASE " + name_);
        url_ = databaseOn(server_, name_);
        pelta::bll::DemoOptions o;
        o.banks = 1;
        o.rateDays = 2;
        o.currenciesPerRate = 2;
        o.partners = 5;
        o.items = 10;
        pelta::bll::createDemoDatabase(url_, o);
    }
    void TearDown() override {
        // `server_` stays empty when `SetUp` skipped, so there is nothing to drop.
        if (server_.empty()) return;
        auto admin = pelta::bll::openPostgres(server_);
        admin->execute("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
        fs::remove_all(dir_);
    }
    // The first column of the first row as text; empty when the query returns no row.
    std::string scalar(const std::string& sql) {
        auto db = pelta::bll::openDatabase(url_);
        auto st = db->prepare(sql);
        return st->step() ? std::string(st->text(0)) : std::string();
    }

    std::string server_, name_, url_;
    fs::path dir_;
};

TEST_F(TwoProcesses, TheLaterSaveOfAnItemReadInBothIsRefusedAndTheEarlierKept) {
    Process first(dir_ / "first", url_), second(dir_ / "second", url_);
    // Both ports are read before any page is made, so each process is serving before it gets a
    // request.
    const int firstPort = first.port(), secondPort = second.port();
    ASSERT_TRUE(firstPort > 0 && secondPort > 0);
    Page a(firstPort), b(secondPort);

    // Both pages open the item before either saves, so both edit the same version of the row.
    const int64_t inA = a.openItem("0000004"), inB = b.openItem("0000004");
    a.post(Page::path(inA, "values"), {{"control", "txtName"}, {"value", "Име от първия"}});
    b.post(Page::path(inB, "values"), {{"control", "txtName"}, {"value", "Име от втория"}});

    EXPECT_EQ(a.post(Page::path(inA, "save"), json::object())["saved"], true);
    EXPECT_EQ(scalar("SELECT Name FROM nom_items WHERE Code = '0000004'"), "Име от първия");

    // The second's save waits on the message it shows until it is answered.
    auto saving = b.send(Page::path(inB, "save"), json::object());
    const json dialog = b.next("dialog");
    EXPECT_EQ(dialog["text"], "Конкурентен достъп до таблица с 'Продукти'");
    EXPECT_EQ(b.post("/api/dialog/" + std::to_string(dialog["id"].get<uint64_t>()),
                     {{"button", 1}})["answered"],
              true);
    const std::string answer = saving->readAll();
    // The JSON body starts after the blank line that ends the HTTP headers.
    const json saved = json::parse(answer.substr(answer.find("\r\n\r\n") + 4));
    EXPECT_EQ(saved["saved"], false);
    EXPECT_EQ(scalar("SELECT Name FROM nom_items WHERE Code = '0000004'"), "Име от първия");

    // The second reads the item again and its save goes through.
    const int64_t again = b.openItem("0000004");
    b.post(Page::path(again, "values"), {{"control", "txtName"}, {"value", "Име от втория"}});
    EXPECT_EQ(b.post(Page::path(again, "save"), json::object())["saved"], true) << second.output();
    EXPECT_EQ(scalar("SELECT Name FROM nom_items WHERE Code = '0000004'"), "Име от втория");
}

}  // namespace
