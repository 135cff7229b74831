/*
 * Keeps one failure record per client and per lower-cased user name in a single map under one
 * mutex: wait() answers the longer remaining delay of the two keys, failed() counts a failure
 * against both (the user's only when a name was given), and succeeded() erases both. The "c:" and
 * "u:" prefixes keep a client string and a user name from colliding.
 */
#include "shell/login_throttle.h"

#include <algorithm>

#include "platform/automation/ascii.h"

namespace pelta::shell {

namespace {

std::string clientKey(const std::string& client) {
    return "c:" + client;
}

std::string userKey(const std::string& user) {
    return "u:" + lowerAscii(user);
}

}  // namespace

std::chrono::seconds LoginThrottle::left(const std::string& key, Clock::time_point now) const {
    auto it = entries_.find(key);
    if (it == entries_.end() || it->second.until <= now) return std::chrono::seconds(0);
    // Rounded up: a client told 0 seconds must not be refused.
    return std::chrono::ceil<std::chrono::seconds>(it->second.until - now);
}

std::chrono::seconds LoginThrottle::wait(const std::string& client, const std::string& user,
                                         Clock::time_point now) {
    std::lock_guard lock(mutex_);
    return std::max(left(clientKey(client), now), left(userKey(user), now));
}

void LoginThrottle::fail(const std::string& key, Clock::time_point now) {
    // Room is made only for a new key; a key already present is updated in place.
    if (entries_.size() >= options_.maxEntries && !entries_.count(key)) {
        // Forget the ones whose wait is over and that failed only a little.
        std::erase_if(entries_, [&](const auto& e) {
            return e.second.until <= now && e.second.failures <= options_.freeFailures;
        });
        // Still full: the first key in map order is dropped.
        if (entries_.size() >= options_.maxEntries) entries_.erase(entries_.begin());
    }
    Entry& e = entries_[key];
    ++e.failures;
    int over = e.failures - options_.freeFailures;
    if (over <= 0) return;
    auto delay = options_.firstDelay;
    // With 5 free failures and a 1 s first delay, the 6th failure waits 1 s, the 7th 2 s, the 8th
    // 4 s, up to the 300 s cap.
    for (int i = 1; i < over && delay < options_.maxDelay; ++i)
        delay *= 2;
    e.until = now + std::min(delay, options_.maxDelay);
}

void LoginThrottle::failed(const std::string& client, const std::string& user,
                           Clock::time_point now) {
    std::lock_guard lock(mutex_);
    fail(clientKey(client), now);
    if (!user.empty()) fail(userKey(user), now);
}

void LoginThrottle::succeeded(const std::string& client, const std::string& user) {
    std::lock_guard lock(mutex_);
    entries_.erase(clientKey(client));
    entries_.erase(userKey(user));
}

}  // namespace pelta::shell
