/*
 * Parses the serve command's options and runs the server. serve opens the database, creating the
 * demo database when none is named, and checks that a login can succeed. It then blocks the stop
 * signals and builds the framework adapter, library host, sessions, API and HTTP server in that
 * order. The server runs on a listener thread until SIGINT or SIGTERM, after which the sessions
 * are released, HTTP stops and the library is asked whether it can unload. serve returns 0 after a
 * stop, 1 when the database cannot be opened or the port is busy, and 2 when a non-loopback
 * address has no user with a password.
 */
#include "shell/serve.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <thread>

#include "bll/accounts.h"
#include "bll/demo/demo.h"
#include "bll/demo/demo_couriers.h"
#include "bll/service.h"
#include "bll/store/database.h"
#include "bll/store/reads.h"
#include "platform/automation/error.h"
#include "platform/automation/registry.h"
#include "platform/system/system_facts.h"
#include "shell/api.h"
#include "shell/connection_loop.h"
#include "shell/http_request.h"
#include "shell/http_server.h"
#include "shell/library_host.h"
#include "shell/log.h"
#include "shell/screens/adapter.h"
#include "shell/session.h"

namespace fs = std::filesystem;

namespace pelta::shell {

namespace {

bool parseNumber(const std::string& text, int lo, int hi, int& out) {
    // Only digits are accepted, and at most nine of them, so v stays below 1,000,000,000 and fits
    // an int. For example, "080" gives 80, while "-1" and " 80" are rejected.
    if (text.empty() || text.size() > 9) return false;
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v < lo || v > hi) return false;
    out = v;
    return true;
}

fs::path selfDir() {
    std::error_code ec;
    auto p = fs::read_symlink("/proc/self/exe", ec);
    // The folder holding the running executable, taken from /proc; the working directory when that
    // link cannot be read.
    return ec ? fs::current_path() : p.parent_path();
}

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string defaultWebRoot() {
    // The environment variable wins, then an installed web folder that has index.html, then the
    // path fixed at build time, and finally the installed path even when it is missing.
    if (std::string e = env("PELTA_WEB_DIR"); !e.empty()) return e;
    fs::path installed = selfDir().parent_path() / "share" / "pelta" / "web";
    if (fs::exists(installed / "index.html")) return installed.string();
#ifdef PELTA_WEB_DIST
    return PELTA_WEB_DIST;
#else
    return installed.string();
#endif
}

}  // namespace

std::optional<ServeOptions> parseServeOptions(const std::vector<std::string>& args,
                                              std::string& error) {
    ServeOptions o;
    o.webRoot = defaultWebRoot();
    o.library = (selfDir().parent_path() / "lib" / "libPeltaNom15.so").string();
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // value takes the next argument by advancing i, so the loop skips it. A trailing option
        // with no value sets the error and stops parsing.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--db") {
            // An empty --db is accepted, and serve then uses the demo database.
            if (!value(o.database)) return std::nullopt;
        } else if (a == "--address") {
            if (!value(o.address)) return std::nullopt;
            if (o.address.empty()) {
                error = "--address is empty";
                return std::nullopt;
            }
        } else if (a == "--port") {
            if (!value(v)) return std::nullopt;
            if (!parseNumber(v, 0, 65535, o.port)) {
                error = "--port must be a number from 0 to 65535";
                return std::nullopt;
            }
        } else if (a == "--web") {
            if (!value(o.webRoot)) return std::nullopt;
        } else if (a == "--library") {
            if (!value(o.library)) return std::nullopt;
        } else if (a == "--host") {
            if (!value(v)) return std::nullopt;
            if (v.empty()) {
                error = "--host is empty";
                return std::nullopt;
            }
            // --host may be given several times; each name is appended.
            o.hostNames.push_back(v);
        } else if (a == "--session-timeout") {
            if (!value(v)) return std::nullopt;
            if (!parseNumber(v, 1, 86400, o.sessionTimeoutSeconds)) {
                error = "--session-timeout must be 1 to 86400 seconds";
                return std::nullopt;
            }
            // The heartbeat is lowered to a third of the timeout, and no lower than 1 second, but
            // never raised. For example, a timeout of 30 caps it at 10 and a timeout of 2 caps it
            // at 1. With several timeouts given, the smallest cap stays.
            o.heartbeatSeconds =
                std::min(o.heartbeatSeconds, std::max(1, o.sessionTimeoutSeconds / 3));
        } else {
            // Any unknown option ends parsing with an error.
            error = "unknown option " + a;
            return std::nullopt;
        }
    }
    return o;
}

std::string defaultDemoDatabase() {
    fs::path base;
    // XDG_DATA_HOME is used first, then HOME's .local/share, then the working directory.
    if (std::string x = env("XDG_DATA_HOME"); !x.empty())
        base = x;
    else if (std::string h = env("HOME"); !h.empty())
        base = fs::path(h) / ".local" / "share";
    else
        base = fs::current_path();
    return (base / "pelta" / "demo.db").string();
}

// Where the screens' layouts are kept: beside a database file; for a server
// database, which has no folder of its own, in this process's data folder
// under a name drawn from the database's address (never the address itself,
// which may hold a password).
static std::string settingsFileOf(const std::string& database) {
    // For a file database the settings sit beside it, for example "shop.db" gives
    // "shop.db.settings".
    if (!pelta::bll::isServerDatabase(database)) return database + ".settings";
    const fs::path folder = fs::path(defaultDemoDatabase()).parent_path();
    std::error_code ec;
    // A failure to create the folder is ignored here.
    fs::create_directories(folder, ec);
    char name[48];
    // The name is the database text's hash in 16 hex digits, so the same address gives the same
    // file.
    std::snprintf(name, sizeof name, "server-%016zx.settings", std::hash<std::string>{}(database));
    return (folder / name).string();
}

int serve(const ServeOptions& o) {
    ApiOptions apiOptions;
    apiOptions.version = "15.0";
    // Login is required unless the address is loopback.
    apiOptions.requireLogin = !isLoopback(o.address);

    // The database: the one named, else the demo database in the data folder,
    // created and filled when missing.
    std::string database = o.database.empty() ? defaultDemoDatabase() : o.database;
    try {
        std::error_code ec;
        // Only the demo database is created here, and only when its file is missing; a database
        // named with --db is never created.
        if (o.database.empty() && !fs::exists(database, ec)) {
            fs::create_directories(fs::path(database).parent_path(), ec);
            logLine("creating the demo database " + database);
            pelta::bll::DemoOptions demo;
            demo.priceLists = true;
            demo.mediaDimension = true;
            pelta::bll::createDemoDatabase(database, demo);
        }
        auto db = pelta::bll::openDatabase(database);  // brings its schema up to date
        // With a courier service named, the demo database gets the demo's
        // couriers of it, once.
        const char* courier = std::getenv("PELTA_COURIER_ENDPOINT");
        // Couriers are added only to the demo database, only when the variable is set and not
        // empty, and only while the setting is still empty, so a later start does not add them
        // again.
        if (o.database.empty() && courier && *courier &&
            pelta::bll::setting(*db, "CgTypeCourier_ID").empty()) {
            pelta::bll::Transaction tx(*db, true);
            pelta::bll::generateCouriersDemo(*db, 20240101, courier);
            tx.commit();
            logLine(std::string("the demo's couriers ask ") + courier);
        }
        // This check runs before anything listens, so a reachable server without any password
        // never starts.
        if (apiOptions.requireLogin && !pelta::bll::anyUserHasPassword(*db)) {
            std::cerr << "pelta: listening on " << o.address
                      << " needs a login: give a user a password with"
                         " \"pelta user password NAME\"\n";
            return 2;
        }
    } catch (const pelta::Error& e) {
        std::cerr << "pelta: cannot open the database " << database << ": " << e.description()
                  << "\n";
        return 1;
    }
    logLine("database " + database);
    if (apiOptions.requireLogin) {
        // The database path is copied into the check, which opens the database on each login; any
        // error there counts as a failed login.
        apiOptions.checkLogin = [database](const std::string& user, const std::string& password) {
            try {
                return pelta::bll::checkUserPassword(*pelta::bll::openDatabase(database), user,
                                                     password);
            } catch (const pelta::Error&) {
                return false;
            }
        };
    }

    // Threads started from here on block the stop signals; the main thread waits for them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // The mask is set before any thread starts, so the threads inherit it, and the signals stay
    // pending for sigwait on the main thread.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);  // a closed tab is an ordinary failed write

    // The framework first: the library looks for its services once.
    FrameworkOptions frameworkOptions;
    frameworkOptions.database = database;
    frameworkOptions.settingsFile = settingsFileOf(database);
    ListAdapterFactory adapter = frameworkListAdapter(frameworkOptions);
    LibraryHost library(o.library);
    logLine("library " + library.libraryFile());
    library.setListAdapter(std::move(adapter));

    SessionOptions sessionOptions;
    sessionOptions.idleTimeout = std::chrono::seconds(o.sessionTimeoutSeconds);
    SessionManager sessions(library, sessionOptions);
    Api api(sessions, apiOptions);

    HttpOptions httpOptions;
    httpOptions.address = o.address;
    httpOptions.port = o.port;
    httpOptions.webRoot = o.webRoot;
    httpOptions.heartbeat = std::chrono::seconds(o.heartbeatSeconds);
    httpOptions.hostNames = o.hostNames;
    // The machine's own host name is added after the names given with --host.
    httpOptions.hostNames.push_back(pelta::hostName());
    HttpServer http(api, httpOptions);
    int port = 0;
    try {
        // bind returns the port actually bound, which is the one printed.
        port = http.bind();
    } catch (const PortInUse&) {
        // The suggested port is the next one, or 8081 when the busy port is 65535.
        const std::string next = std::to_string(o.port < 65535 ? o.port + 1 : 8081);
        std::cerr << "pelta: портът " << o.port << " на " << o.address
                  << " е зает: друга програма (може би друг pelta) вече го слуша.\n"
                  << "pelta: port " << o.port << " on " << o.address
                  << " is busy: another program (perhaps another pelta) already listens there.\n"
                  << "Стартирайте на друг порт / start on another port:  pelta serve --port "
                  << next << "   (bash scripts/run.sh --port " << next << ")\n";
        return 1;
    }
    // An IPv6 address such as "::1" is bracketed as "[::1]" for the URL; one that is already
    // bracketed is left as it is.
    std::string host = o.address.find(':') != std::string::npos && o.address.front() != '['
                           ? "[" + o.address + "]"
                           : o.address;
    std::cout << "pelta: serving on http://" << host << ":" << port << "/" << std::endl;
    // The thread captures http and the other locals by reference; the join below ends it before
    // they go out of scope.
    std::thread listener([&] { http.run(); });

    int received = 0;
    // The main thread sleeps here until SIGINT or SIGTERM arrives.
    sigwait(&stopSignals, &received);
    logLine("stopping");
    // Sessions are released before HTTP stops, and the listener is joined before http is
    // destroyed.
    sessions.releaseAll();  // ends every event stream and terminates the screens
    http.stop();
    listener.join();
    // Every screen terminated released its objects: the library may unload.
    try {
        // The library's DllCanUnloadNow answer is printed; when the lookup raises pelta::Error
        // nothing is printed, and serve still returns 0.
        auto canUnload = reinterpret_cast<pelta::HResult (*)()>(
            pelta::serverEntryPoint(library.libraryFile(), "DllCanUnloadNow"));
        std::cout << "library objects released: " << (canUnload() == pelta::kOk ? "yes" : "no")
                  << std::endl;
    } catch (const pelta::Error&) {
    }
    return 0;
}

}  // namespace pelta::shell
