// Reading an HTTP request before anything trusts it: where a request ends in
// the bytes received (its head and its body, refused when it is too large or
// sent in a way the server does not take), whether it names this server and
// comes from its own page, and the session cookie and event number it
// carries. Pure functions of their text, so that they are fuzzed alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pelta::shell {

struct FramingLimits {
    size_t maxHead = 16 * 1024;  // the request line and headers, blank line included
    size_t maxHeaders = 100;
    size_t maxBody = 1 << 20;
    // A file the person uploads (POST .../upload), as large as a workbook
    // the reader takes.
    size_t maxUpload = 64 << 20;
};

// Where the first request in `received` ends.
struct Framing {
    enum class State {
        Incomplete,  // the head has not arrived whole yet
        Complete,    // the head is whole; the body is `bodyLength` bytes after it
        Refused,     // answer `status` with `message` and close the connection
    };
    State state = State::Incomplete;
    size_t headLength = 0;  // through the blank line
    size_t bodyLength = 0;
    bool expectContinue = false;  // the client waits for "100 Continue" before the body
    int status = 0;
    std::string message;
};

// The body must come with a Content-Length: a chunked or otherwise encoded
// transfer is refused (411), and so is a compressed body (415), so that no
// body grows past the limit after it arrived. A head past the limits is
// refused 431, a body 413, a Content-Length that is not one number 400. A
// POST to a path ending in "/upload" may carry up to `maxUpload` bytes.
Framing frameRequest(std::string_view received, const FramingLimits& limits);

// The head with its "Expect" lines left out (the server answered them).
std::string withoutExpect(std::string_view head);

// The host name of a Host header or of an origin's authority, lower case,
// without its port; IPv6 literals keep their brackets. Empty when malformed.
std::string hostNameOf(std::string_view authority);

// Whether a Host header names this server: an address literal (which no
// other site can make a browser send), "localhost", or one of `names`.
bool knownHost(std::string_view hostHeader, const std::vector<std::string>& names);

// Whether an Origin header is the origin of the server the Host header names
// ("http://" and the same authority). "null" and any other origin are not.
bool sameOrigin(std::string_view origin, std::string_view hostHeader);

// The value of the cookie `name` in a Cookie header; empty when absent.
std::string cookieValue(std::string_view cookies, std::string_view name);

// A Last-Event-ID: the decimal number, 0 when it is not one.
uint64_t eventNumber(std::string_view text);

// Whether `address` (as given to --address) is a loopback one: "localhost",
// an IPv4 address in 127.0.0.0/8 or ::1 — as addresses, not as names that
// start alike.
bool isLoopback(const std::string& address);

}  // namespace pelta::shell
