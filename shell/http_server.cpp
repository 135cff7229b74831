/*
 * Serves the HTTP interface over ConnectionLoop. The loop reads each request whole and calls
 * Impl::handle, which wraps it in SocketStream and lets an httplib::Server subclass parse, route
 * and write the answer. Every request first passes check (host name, Sec-Fetch-Site, Origin). API
 * paths go to forward, which limits how many requests wait per session before calling Api::handle,
 * /api/events turns the connection into an event stream through the thread-local t_stream, and
 * other GETs serve static files. The constructor runs setUp before bind and run can be called; the
 * wait counters shared by the loop's workers are guarded by waitMutex.
 */
#include "shell/http_server.h"

#include <httplib.h>

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/automation/error.h"
#include "shell/api.h"
#include "shell/connection_loop.h"
#include "shell/http_request.h"
#include "shell/log.h"
#include "shell/session.h"
#include "shell/static_files.h"

namespace pelta::shell {

namespace {

// The type of error bodies and of API answers that name no content type.
constexpr const char* kJson = "application/json; charset=utf-8";

// Served at "/" only when no index.html was found under webRoot.
const char* kNoFrontEnd =
    "<!doctype html><meta charset=utf-8><title>pelta</title>"
    "<p>The front end is not built. Run <code>npm ci &amp;&amp; npm run build</code> in "
    "<code>shell/web</code>, or start pelta with <code>--web DIR</code>.</p>";

// A request the connection loop read whole, as the HTTP library reads it.
class SocketStream final : public httplib::Stream {
public:
    // Holds a reference only; handle creates it on its stack for one request.
    explicit SocketStream(RequestStream& s) : s_(s) {}
    bool is_readable() const override { return s_.readable(); }
    bool is_writable() const override { return true; }
    ssize_t read(char* ptr, size_t size) override { return s_.read(ptr, size); }
    ssize_t write(const char* ptr, size_t size) override { return s_.write(ptr, size); }
    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        ip = s_.peer();
        port = s_.peerPort();
    }
    // No local address is reported: empty text and port 0.
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        ip.clear();
        port = 0;
    }
    socket_t socket() const override { return s_.socket(); }

private:
    RequestStream& s_;
};

// The library's parser, router and writer of answers, over requests that
// arrived whole.
class Router final : public httplib::Server {
public:
    using httplib::Server::process_request;
};

// Set by the event-stream route on the worker's thread: the connection
// becomes the session's event stream once its head is written.
thread_local Answered t_stream;

// A header wins over the "session" query parameter, which wins over the pelta_session cookie;
// empty when none is present.
std::string sessionIdOf(const httplib::Request& req) {
    if (req.has_header("X-Pelta-Session")) return req.get_header_value("X-Pelta-Session");
    if (req.has_param("session")) return req.get_param_value("session");
    return cookieValue(req.get_header_value("Cookie"), "pelta_session");
}

void refuse(httplib::Response& res, int status, const std::string& message) {
    res.status = status;
    res.set_content(errorBody(status, message), kJson);
}

// Anything but GET, HEAD and OPTIONS, so POST, PUT, DELETE and PATCH count.
bool changesSomething(const std::string& method) {
    return method != "GET" && method != "HEAD" && method != "OPTIONS";
}

}  // namespace

struct HttpServer::Impl {
    Api& api;
    HttpOptions options;
    Router router;
    ConnectionLoop loop;
    bool haveWeb = false;
    std::unique_ptr<StaticFiles> files;

    // Requests waiting for a session's thread, by session and in all.
    std::mutex waitMutex;
    // An entry is erased when its count returns to zero, so only sessions with waiting requests
    // are kept.
    std::map<std::string, size_t> waitingBySession;
    size_t waiting = 0;

    // The body timeout is three times the read timeout; framing.maxUpload keeps its default.
    static LoopOptions loopOptions(const HttpOptions& o) {
        LoopOptions l;
        l.framing.maxBody = o.maxBody;
        l.workers = o.threads;
        l.headTimeout = o.readTimeout;
        l.bodyTimeout = o.readTimeout * 3;
        l.idleTimeout = o.idleTimeout;
        l.heartbeat = o.heartbeat;
        l.maxStreams = o.maxStreams;
        return l;
    }

    // The loop's callback captures this, so Impl must stay where it was built; HttpServer holds it
    // through a unique_ptr.
    Impl(Api& a, HttpOptions o)
        : api(a),
          options(std::move(o)),
          loop(loopOptions(options), [this](RequestStream& s) { return handle(s); }) {}

    // t_stream is reset first because the thread-local keeps a worker's earlier value. When the
    // events route marked a stream, that answer is returned and t_stream cleared; otherwise
    // keep-alive holds only when the library wrote an answer and did not close.
    Answered handle(RequestStream& s) {
        SocketStream stream(s);
        t_stream = Answered{};
        bool closed = false;
        bool written = router.process_request(stream, loop.stopping(), closed, nullptr);
        if (t_stream.next == Answered::Next::EventStream) return std::exchange(t_stream, {});
        Answered a;
        a.next = written && !closed ? Answered::Next::KeepAlive : Answered::Next::Close;
        return a;
    }

    // A slot among the requests that may wait for the session's thread;
    // false when the session or the server has none free.
    bool enter(const std::string& session) {
        std::lock_guard lock(waitMutex);
        // With 8 threads and 2 reserved, 6 requests may wait in all; when reserved is not below
        // threads, the limit is 1.
        size_t limit = options.threads > options.reservedThreads
                           ? options.threads - options.reservedThreads
                           : 1;
        // operator[] inserts a zero count, so a refusal erases an entry it created, and refused
        // sessions are not kept.
        size_t& mine = waitingBySession[session];
        if (mine >= options.maxSessionRequests || waiting >= limit) {
            if (mine == 0) waitingBySession.erase(session);
            return false;
        }
        ++mine;
        ++waiting;
        return true;
    }

    // Pairs with a successful enter for the same session; forward calls it on both the normal and
    // the exception path.
    void leave(const std::string& session) {
        std::lock_guard lock(waitMutex);
        --waiting;
        if (--waitingBySession[session] == 0) waitingBySession.erase(session);
    }

    void forward(const httplib::Request& req, httplib::Response& res) {
        ApiRequest r;
        r.method = req.method;
        r.path = req.path;
        for (const auto& [k, v] : req.params)
            r.query.emplace(k, v);
        r.sessionId = sessionIdOf(req);
        r.client = req.remote_addr;
        res.set_header("Cache-Control", "no-store");
        // Parameters after ';' are dropped, so "application/json; charset=utf-8" passes; the
        // comparison is case-sensitive, and an empty body skips it.
        if (!req.body.empty()) {
            std::string type = req.get_header_value("Content-Type");
            type = type.substr(0, type.find(';'));
            // An uploaded file comes as its bytes; a browser asks before
            // sending such a body to another site, as it does for JSON.
            const bool upload =
                req.path.size() > 7 && req.path.compare(req.path.size() - 7, 7, "/upload") == 0;
            if (type != "application/json" && !(upload && type == "application/octet-stream"))
                return refuse(res, 415, "The body must be JSON (application/json)");
        }
        r.body = req.body;
        // A dialog's answer never waits for the session's thread: it is what
        // that thread waits for.
        bool waits = wellFormedSessionId(r.sessionId) && req.path.rfind("/api/dialog/", 0) != 0;
        if (waits && !enter(r.sessionId)) {
            res.set_header("Retry-After", "1");
            return refuse(res, 503, "The session is busy; try again");
        }
        ApiResponse a;
        try {
            a = api.handle(r);
        } catch (...) {
            // The slot is returned before rethrowing, so the exception handler's 500 does not leak
            // a waiting count.
            if (waits) leave(r.sessionId);
            throw;
        }
        if (waits) leave(r.sessionId);
        res.status = a.status;
        if (!a.setCookie.empty()) res.set_header("Set-Cookie", a.setCookie);
        if (!a.retryAfter.empty()) res.set_header("Retry-After", a.retryAfter);
        if (!a.disposition.empty()) res.set_header("Content-Disposition", a.disposition);
        // Without a content type from the API, the answer is typed JSON.
        res.set_content(a.body, a.contentType.empty() ? kJson : a.contentType.c_str());
    }

    void events(const httplib::Request& req, httplib::Response& res) {
        // Refused 401 without a session and 503 at maxStreams, before any stream state is set.
        auto session = api.sessionOf(sessionIdOf(req));
        res.set_header("Cache-Control", "no-store");
        if (!session) return refuse(res, 401, "No session; start one first");
        if (loop.streams() >= options.maxStreams) {
            res.set_header("Retry-After", "2");
            return refuse(res, 503, "Too many event streams");
        }
        std::string last = req.has_header("Last-Event-ID") ? req.get_header_value("Last-Event-ID")
                                                           : req.get_param_value("after");
        // Asks a buffering proxy to pass each event on as it comes.
        res.set_header("X-Accel-Buffering", "no");
        // The library writes the head; the connection loop carries the events.
        res.set_chunked_content_provider("text/event-stream",
                                         [](size_t, httplib::DataSink&) { return false; });
        // Read by handle after process_request returns, which hands the connection and session to
        // the loop.
        t_stream.next = Answered::Next::EventStream;
        t_stream.session = std::move(session);
        t_stream.after = eventNumber(last);
    }

    void file(const httplib::Request& req, httplib::Response& res) {
        // Without a front end only "/" is answered, with the notice page; every other path is 404.
        if (!haveWeb) {
            if (req.path != "/") return refuse(res, 404, "No such resource");
            res.set_content(kNoFrontEnd, "text/html; charset=utf-8");
            return;
        }
        auto f = files->find(req.path);
        if (!f) return refuse(res, 404, "No such resource");
        // Hashed build assets never change under their name; the rest (the
        // page itself) is asked again each time and answered 304 when unchanged.
        res.set_header("Cache-Control",
                       f->immutable ? "public, max-age=31536000, immutable" : "no-cache");
        res.set_header("ETag", f->etag);
        res.set_header("Vary", "Accept-Encoding");
        // The 304 still carries the ETag and Cache-Control already set, with no body.
        if (matchesEtag(req.get_header_value("If-None-Match"), f->etag)) {
            res.status = 304;
            return;
        }
        // Compressed once, when the file was first read. The library would
        // compress a text answer again by the request's Accept-Encoding, which
        // it reads after this handler: the answer carries its own encoding,
        // so the request (the library's own, not const) offers none.
        const std::string accepted = req.get_header_value("Accept-Encoding");
        const_cast<httplib::Request&>(req).headers.erase("Accept-Encoding");
        const std::string* body = &f->bytes;
        // Brotli is preferred over gzip when both are stored and accepted; otherwise the plain
        // bytes go out.
        if (!f->brotli.empty() && acceptsEncoding(accepted, "br")) {
            body = &f->brotli;
            res.set_header("Content-Encoding", "br");
        } else if (!f->gzip.empty() && acceptsEncoding(accepted, "gzip")) {
            body = &f->gzip;
            res.set_header("Content-Encoding", "gzip");
        }
        res.set_content(*body, f->contentType.c_str());
    }

    // Every request names this server and, when it changes something, comes
    // from its own page; a cross-site request never reaches the interface.
    httplib::Server::HandlerResponse check(const httplib::Request& req, httplib::Response& res) {
        using R = httplib::Server::HandlerResponse;
        std::string host = req.get_header_value("Host");
        if (!knownHost(host, options.hostNames)) {
            refuse(res, 421, "Unknown host name");
            return R::Handled;
        }
        std::string site = req.get_header_value("Sec-Fetch-Site");
        if (req.path.rfind("/api/", 0) == 0 && !site.empty() && site != "same-origin" &&
            site != "none") {
            refuse(res, 403, "Requests from other sites are refused");
            return R::Handled;
        }
        if (changesSomething(req.method) && req.has_header("Origin") &&
            !sameOrigin(req.get_header_value("Origin"), host)) {
            refuse(res, 403, "Requests from other sites are refused");
            return R::Handled;
        }
        return R::Unhandled;
    }

    // /api/events is registered before the GET "/api/.*" pattern so that it matches first, and
    // "/.*" comes last so it takes only the GETs left over.
    void setUp() {
        router.set_default_headers({{"X-Content-Type-Options", "nosniff"},
                                    {"Referrer-Policy", "no-referrer"},
                                    {"X-Frame-Options", "DENY"}});
        // What the answers say of keep-alive; the connection loop keeps it.
        router.set_keep_alive_timeout(std::max<time_t>(1, options.idleTimeout.count() / 1000));
        router.set_keep_alive_max_count(1000);
        router.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
            return check(req, res);
        });

        router.Get("/api/events", [this](const auto& req, auto& res) { events(req, res); });
        auto api = [this](const httplib::Request& req, httplib::Response& res) {
            forward(req, res);
        };
        router.Get("/api/.*", api);
        router.Post("/api/.*", api);
        router.Delete("/api/.*", api);
        router.Put("/api/.*", api);
        router.Patch("/api/.*", api);

        // An empty webRoot or an unreadable index.html means the notice page.
        haveWeb =
            !options.webRoot.empty() && readStaticFile(options.webRoot, "/index.html").has_value();
        if (!haveWeb) logLine("no front end in \"" + options.webRoot + "\": serving a notice page");
        // Created even without a front end; it is warmed only when one exists.
        files = std::make_unique<StaticFiles>(options.webRoot);
        if (haveWeb) files->warm();
        router.Get("/.*", [this](const auto& req, auto& res) { file(req, res); });

        router.set_error_handler([](const httplib::Request&, httplib::Response& res) {
            // Bodies already set by refuse or a handler are left alone; only empty error answers
            // get a message chosen by status.
            if (!res.body.empty()) return;
            std::string message = res.status == 404   ? "No such resource"
                                  : res.status == 413 ? "The request is too large"
                                  : res.status == 400 ? "Bad request"
                                                      : "Request failed";
            res.set_content(errorBody(res.status, message), kJson);
        });
        // Only the method and path are logged; the exception itself is not inspected.
        router.set_exception_handler([](const auto& req, auto& res, std::exception_ptr) {
            logLine("request " + req.method + " " + req.path + " failed");
            res.status = 500;
            res.set_content(errorBody(500, "Internal error"), kJson);
        });
    }
};

// setUp runs here, so every route and handler exists before bind or run.
HttpServer::HttpServer(Api& api, HttpOptions options)
    : impl_(std::make_unique<Impl>(api, std::move(options))) {
    impl_->setUp();
}

// Stops the loop, so destroying the server also ends run.
HttpServer::~HttpServer() {
    stop();
}

int HttpServer::bind() {
    return impl_->loop.bind(impl_->options.address, impl_->options.port);
}

void HttpServer::run() {
    impl_->loop.run();
}

void HttpServer::stop() {
    impl_->loop.stop();
}

size_t HttpServer::streams() const {
    return impl_->loop.streams();
}

}  // namespace pelta::shell
