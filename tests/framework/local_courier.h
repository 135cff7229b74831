// The local courier service started in process for a test: the generated
// country of framework/courier/courier_country.h on a free port of
// 127.0.0.1, stopped when the test ends.
#pragma once

#include <httplib.h>

#include <string>
#include <thread>

#include "framework/courier/courier_country.h"

namespace fwtest {

class LocalCourier {
public:
    explicit LocalCourier(pelta::courier::ServerOptions options) {
        pelta::courier::serveCourier(server_, options, counts);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running())
            std::this_thread::yield();
    }
    ~LocalCourier() {
        server_.stop();
        thread_.join();
    }
    LocalCourier(const LocalCourier&) = delete;
    LocalCourier& operator=(const LocalCourier&) = delete;

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

    pelta::courier::ServerCounts counts;

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
};

}  // namespace fwtest
