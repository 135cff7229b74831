// The HTTP side of the shell: the JSON interface (Api), the event stream of
// each session as server-sent events, and the built front end as static files.
// The connections are the connection loop's (shell/connection_loop.h); a
// request that arrived whole is parsed, checked and routed here, the only
// part of the program that knows the HTTP library.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace pelta::shell {

class Api;

struct HttpOptions {
    std::string address = "127.0.0.1";
    int port = 8080;      // 0: any free port
    std::string webRoot;  // the built front end; empty serves a notice page
    // Host names the server answers to besides address literals and
    // "localhost" (a page reached under any other name is refused, so that a
    // foreign site cannot rebind its name to this server).
    std::vector<std::string> hostNames;
    // How often an idle event stream is pinged; a closed tab shows up as a failed ping.
    std::chrono::milliseconds heartbeat{std::chrono::seconds(10)};
    size_t threads = 64;  // workers; none of them waits for a client
    size_t maxBody = 1 << 20;
    // How long a client may take to send a request's head (and, three times
    // that, its body).
    std::chrono::seconds readTimeout{10};
    // A keep-alive connection between two requests.
    std::chrono::milliseconds idleTimeout{std::chrono::seconds(5)};
    size_t maxStreams = 256;
    // Requests of one session that may wait for its thread at once, and of
    // all sessions: the workers beyond that stay free for dialog answers,
    // new sessions and the page's files.
    size_t maxSessionRequests = 8;
    size_t reservedThreads = 16;
};

class HttpServer {
public:
    HttpServer(Api& api, HttpOptions options);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds the address; answers the port. Raises pelta::Error when it cannot.
    int bind();
    // Serves until stop(); call after bind().
    void run();
    // Ends the event streams and the server; safe from any thread.
    void stop();
    // Event streams open now.
    size_t streams() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace pelta::shell
