// Failed logins slow down the next tries of the same client and of the same
// user name: after a few free failures each further one doubles the time
// before the next try is heard, up to a cap; a success forgets the name's and
// the client's failures. No thread waits for it: a try that comes too early
// is refused at once with the time left.
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>

namespace pelta::shell {

class LoginThrottle {
public:
    using Clock = std::chrono::steady_clock;

    struct Options {
        int freeFailures = 5;
        std::chrono::seconds firstDelay{1};
        std::chrono::seconds maxDelay{300};
        size_t maxEntries = 10000;  // clients and names remembered at once
    };

    LoginThrottle() : LoginThrottle(Options{}) {}
    explicit LoginThrottle(Options options) : options_(options) {}

    // How long `client` must wait before trying `user`; zero when it may now.
    std::chrono::seconds wait(const std::string& client, const std::string& user,
                              Clock::time_point now);
    void failed(const std::string& client, const std::string& user, Clock::time_point now);
    void succeeded(const std::string& client, const std::string& user);

private:
    struct Entry {
        int failures = 0;
        Clock::time_point until{};
    };
    void fail(const std::string& key, Clock::time_point now);
    std::chrono::seconds left(const std::string& key, Clock::time_point now) const;

    Options options_;
    mutable std::mutex mutex_;
    std::map<std::string, Entry> entries_;  // "c:" client, "u:" lower-case user
};

}  // namespace pelta::shell
