// The server's connections, on one thread. It accepts, reads every request
// whole — within the head and body limits and their times — and holds the
// idle keep-alive connections and the open event streams, so that no worker
// ever waits for a slow or silent client. A request that arrived whole goes
// to one of a fixed number of workers, which answers it and hands the
// connection back: kept alive, closed, or turned into the session's event
// stream, which this thread then writes as the session's events come.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "shell/http_request.h"

namespace pelta::shell {

class Session;

struct LoopOptions {
    FramingLimits framing;
    size_t workers = 64;
    size_t maxConnections = 1000;
    size_t maxBuffered = 64 << 20;  // the bodies being received, together
    // From the first byte of a request to its last byte of head, and of body.
    std::chrono::milliseconds headTimeout{std::chrono::seconds(10)};
    std::chrono::milliseconds bodyTimeout{std::chrono::seconds(30)};
    // A keep-alive connection between two requests.
    std::chrono::milliseconds idleTimeout{std::chrono::seconds(5)};
    // A worker writing one answer to a client that does not read it.
    std::chrono::milliseconds writeTimeout{std::chrono::seconds(30)};
    // How often an idle event stream is pinged; a closed tab shows up as a failed ping.
    std::chrono::milliseconds heartbeat{std::chrono::seconds(10)};
    size_t maxStreams = 256;
    size_t maxStreamsPerSession = 4;    // a further one closes the session's oldest
    size_t maxStreamBacklog = 1 << 20;  // bytes a stream's reader may fall behind
};

// One request as it arrived, and its connection for the answer. read() gives
// the request's bytes and nothing after them; write() sends on the socket
// until the write time is up.
class RequestStream {
public:
    RequestStream(int fd, std::string bytes, std::string peer, int peerPort,
                  std::chrono::steady_clock::time_point writeDeadline);
    ssize_t read(char* data, size_t size);
    ssize_t write(const char* data, size_t size);
    bool readable() const noexcept { return pos_ < bytes_.size(); }
    const std::string& peer() const noexcept { return peer_; }
    int peerPort() const noexcept { return peerPort_; }
    int socket() const noexcept { return fd_; }

private:
    int fd_;
    std::string bytes_;
    size_t pos_ = 0;
    std::string peer_;
    int peerPort_;
    std::chrono::steady_clock::time_point deadline_;
};

// What the worker made of the connection after answering.
struct Answered {
    enum class Next { KeepAlive, Close, EventStream };
    Next next = Next::Close;
    std::shared_ptr<Session> session;  // EventStream: whose events it carries
    uint64_t after = 0;                // after which event
};

using RequestHandler = std::function<Answered(RequestStream&)>;

// Another program listens on the address and port asked for.
class PortInUse : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ConnectionLoop {
public:
    ConnectionLoop(LoopOptions options, RequestHandler handler);
    ~ConnectionLoop();
    ConnectionLoop(const ConnectionLoop&) = delete;
    ConnectionLoop& operator=(const ConnectionLoop&) = delete;

    // Listens on the address; answers the port (any free one for 0). Raises
    // PortInUse when another program listens there, pelta::Error when it
    // cannot otherwise.
    int bind(const std::string& address, int port);
    // Serves until stop(), then closes every connection and joins the workers.
    void run();
    // Safe from any thread, also before run().
    void stop();
    bool stopping() const noexcept;
    // Event streams open now.
    size_t streams() const noexcept;

    const LoopOptions& options() const noexcept;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace pelta::shell
