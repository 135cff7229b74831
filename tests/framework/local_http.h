// A local HTTP server for tests: answers POSTs on 127.0.0.1 with what the
// test says, remembers what it was sent, and can hold an answer back until
// the test lets it go (an answer slower than a time-out).
#pragma once

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fwtest {

class LocalHttp {
public:
    struct Received {
        std::string path, body, contentType, soapAction;
    };
    // The answer to a request: status, body, content type.
    struct Answer {
        int status = 200;
        std::string body;
        std::string contentType = "text/xml; charset=UTF-8";
        bool hold = false;  // answered only once release() is called
    };

    LocalHttp() {
        server_.Post(".*", [this](const httplib::Request& req, httplib::Response& res) {
            Answer a;
            {
                std::lock_guard lock(mutex_);
                received_.push_back({req.path, req.body, req.get_header_value("Content-Type"),
                                     req.get_header_value("SOAPAction")});
                a = answer_;
            }
            if (a.hold) {
                std::unique_lock lock(mutex_);
                released_.wait(lock, [this] { return released; });
            }
            res.status = a.status;
            res.set_content(a.body, a.contentType);
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running())
            std::this_thread::yield();
    }
    ~LocalHttp() {
        release();
        server_.stop();
        thread_.join();
    }
    LocalHttp(const LocalHttp&) = delete;
    LocalHttp& operator=(const LocalHttp&) = delete;

    std::string url(const std::string& path = "/checkVatService") const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    void answer(Answer a) {
        std::lock_guard lock(mutex_);
        answer_ = std::move(a);
    }
    void release() {
        {
            std::lock_guard lock(mutex_);
            released = true;
        }
        released_.notify_all();
    }
    std::vector<Received> received() {
        std::lock_guard lock(mutex_);
        return received_;
    }

    // An address where nothing listens: a port that was just free.
    static std::string refusingUrl() {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
        const int port = ntohs(addr.sin_port);
        ::close(fd);  // bound, never listened on, now free
        return "http://127.0.0.1:" + std::to_string(port) + "/checkVatService";
    }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::condition_variable released_;
    bool released = false;
    Answer answer_;
    std::vector<Received> received_;
};

}  // namespace fwtest
