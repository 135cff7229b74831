// A raw HTTP client on loopback for the server's tests: what a browser, a
// broken client or an attacker sends, byte for byte.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <utility>

namespace pelta::shell::testing {

// A client connection on loopback.
class Connection {
public:
    explicit Connection(int port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
            throw std::runtime_error("cannot connect");
        timeval tv{20, 0};  // a broken server fails the test instead of hanging it
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    }
    ~Connection() { close(); }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    void send(const std::string& bytes) {
        size_t sent = 0;
        while (sent < bytes.size()) {
            ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;  // the server may close early on a refused request
            sent += static_cast<size_t>(n);
        }
    }
    // Reads until `marker` has arrived (or the peer closed); answers everything read.
    std::string readUntil(const std::string& marker) {
        while (buffer_.find(marker) == std::string::npos) {
            char chunk[4096];
            ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
            if (n <= 0) break;
            buffer_.append(chunk, static_cast<size_t>(n));
        }
        return buffer_;
    }

    std::string readAll() {
        for (;;) {
            char chunk[4096];
            ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
            if (n <= 0) return buffer_;
            buffer_.append(chunk, static_cast<size_t>(n));
        }
    }

    // What was read so far, forgotten for the next read.
    std::string take() { return std::exchange(buffer_, {}); }

private:
    int fd_;
    std::string buffer_;
};

struct Reply {
    int status = 0;
    std::string head;
    std::string body;
};

inline Reply request(int port, const std::string& method, const std::string& path,
                     const std::string& body = {}, const std::string& headers = {}) {
    Connection c(port);
    bool typed = body.empty() || headers.find("Content-Type:") != std::string::npos;
    std::string type = typed ? "" : "Content-Type: application/json\r\n";
    // The server's own name unless the test names another.
    std::string host = headers.find("Host:") == std::string::npos ? "Host: 127.0.0.1\r\n" : "";
    c.send(method + " " + path + " HTTP/1.1\r\n" + host + "Connection: close\r\n" + headers + type +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    std::string all = c.readAll();
    Reply r;
    if (all.size() > 12) r.status = std::stoi(all.substr(9, 3));
    size_t split = all.find("\r\n\r\n");
    r.head = all.substr(0, split);
    if (split != std::string::npos) r.body = all.substr(split + 4);
    return r;
}

}  // namespace pelta::shell::testing
