/*
 * Implements the pure request checks declared in the header, sharing a whitespace trimmer, a
 * bounded decimal parser and inet_pton tests for address literals. frameRequest finds the end of
 * the head, reads the request line to pick the body limit, then walks each header line to refuse
 * what the server does not take and to record Content-Length and Expect. withoutExpect rebuilds a
 * head line by line without its Expect lines. The other functions parse a Host or Origin value, a
 * Cookie header and a Last-Event-ID, and classify addresses; none keeps state between calls.
 */
#include "shell/http_request.h"

#include <arpa/inet.h>

#include <algorithm>

#include "platform/automation/ascii.h"

namespace pelta::shell {

namespace {

// Only spaces and tabs, the optional whitespace around header values, are removed; an all-blank
// input becomes empty.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// headLength and bodyLength stay 0 in a refusal; only state, status and message matter.
Framing refuse(int status, std::string message) {
    Framing f;
    f.state = Framing::State::Refused;
    f.status = status;
    f.message = std::move(message);
    return f;
}

// A decimal number of at most 18 digits; false for anything else.
bool decimal(std::string_view text, uint64_t& out) {
    // Eighteen digits keep v below 10^18, well under the uint64_t maximum, so the multiply never
    // overflows; "007" gives 7, while "+5", " 5" and "" give false.
    if (text.empty() || text.size() > 18) return false;
    uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    out = v;
    return true;
}

bool ipv4Literal(const std::string& host) {
    in_addr a{};
    return inet_pton(AF_INET, host.c_str(), &a) == 1;
}

bool ipv6Literal(const std::string& bracketed) {
    // The brackets are required and stripped, so "[::1]" parses "::1"; "[]" is too short.
    if (bracketed.size() < 3 || bracketed.front() != '[' || bracketed.back() != ']') return false;
    in6_addr a{};
    return inet_pton(AF_INET6, bracketed.substr(1, bracketed.size() - 2).c_str(), &a) == 1;
}

}  // namespace

Framing frameRequest(std::string_view received, const FramingLimits& limits) {
    // With no blank line yet the request is Incomplete until the bytes reach maxHead: with maxHead
    // 16384, 10000 bytes wait and 16384 bytes give 431. A whole head longer than maxHead always
    // gives 431, since received holds at least end + 4 bytes.
    size_t end = received.find("\r\n\r\n");
    if (end == std::string_view::npos || end + 4 > limits.maxHead) {
        if (received.size() >= limits.maxHead) return refuse(431, "The request head is too large");
        return {};
    }
    Framing f;
    f.state = Framing::State::Complete;
    // Counts the blank line, so the body starts at received[headLength].
    f.headLength = end + 4;
    // "POST <path>[?query] HTTP/1.1": an upload's path ends in "/upload".
    size_t maxBody = limits.maxBody;
    {
        // For "POST /x/upload?a=1 HTTP/1.1" the target is "/x/upload", so the limit becomes the
        // larger of maxBody and maxUpload; a target with no space after it runs to the end of the
        // line.
        const std::string_view line = received.substr(0, received.find("\r\n"));
        if (line.starts_with("POST ")) {
            std::string_view target = line.substr(5, line.find(' ', 5) - 5);
            target = target.substr(0, target.find('?'));
            if (target.ends_with("/upload")) maxBody = std::max(maxBody, limits.maxUpload);
        }
    }
    bool haveLength = false;
    size_t lines = 0;
    // The request line's CRLF exists because the blank line was found. The loop ends at end + 2,
    // where the last header's CRLF stops; a head that is only a request line runs no iteration.
    size_t pos = received.find("\r\n") + 2;  // after the request line
    while (pos < end + 2) {
        size_t eol = received.find("\r\n", pos);
        std::string_view line = received.substr(pos, eol - pos);
        pos = eol + 2;
        // Every line counts, including those without a colon.
        if (++lines > limits.maxHeaders) return refuse(431, "Too many request headers");
        size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;  // the parser refuses it later
        // Lowercased so header names match whatever case the client sends.
        std::string name = lowerAscii(trim(line.substr(0, colon)));
        std::string_view value = trim(line.substr(colon + 1));
        // Any Transfer-Encoding is refused, whatever its value.
        if (name == "transfer-encoding") return refuse(411, "Send the body with a Content-Length");
        if (name == "content-encoding" && !equalsNoCaseAscii(value, "identity"))
            return refuse(415, "A compressed body is not accepted");
        if (name == "expect" && equalsNoCaseAscii(value, "100-continue")) f.expectContinue = true;
        if (name == "content-length") {
            uint64_t length = 0;
            // A repeated Content-Length must carry the same number: 5 and 5 pass, 5 and 6 or a
            // single "5, 5" give 400. Without any, bodyLength stays 0.
            if (!decimal(value, length) || (haveLength && length != f.bodyLength))
                return refuse(400, "Bad Content-Length");
            if (length > maxBody) return refuse(413, "The request is too large");
            f.bodyLength = static_cast<size_t>(length);
            haveLength = true;
        }
    }
    return f;
}

// Each line is copied with its CRLF, and a trailing piece without one is copied as well. The
// request line is always kept, and the blank line has no colon, so it stays too.
std::string withoutExpect(std::string_view head) {
    std::string out;
    out.reserve(head.size());
    size_t pos = 0;
    bool first = true;
    while (pos < head.size()) {
        size_t eol = head.find("\r\n", pos);
        size_t next = eol == std::string_view::npos ? head.size() : eol + 2;
        std::string_view line = head.substr(pos, next - pos);
        size_t colon = line.find(':');
        bool expect = !first && colon != std::string_view::npos &&
                      equalsNoCaseAscii(trim(line.substr(0, colon)), "expect");
        if (!expect) out.append(line);
        first = false;
        pos = next;
    }
    return out;
}

// "Example.COM:8080" gives "example.com", "[::1]:80" gives "[::1]", "[::1]x" gives empty; "host:"
// has an empty port and is accepted.
std::string hostNameOf(std::string_view authority) {
    authority = trim(authority);
    if (authority.empty()) return {};
    std::string_view name;
    std::string_view port;
    if (authority.front() == '[') {
        size_t close = authority.find(']');
        if (close == std::string_view::npos) return {};
        name = authority.substr(0, close + 1);
        std::string_view rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') return {};
            port = rest.substr(1);
        }
    } else {
        size_t colon = authority.find(':');
        name = authority.substr(0, colon);
        if (colon != std::string_view::npos) port = authority.substr(colon + 1);
    }
    // The port is checked only for at most five digits.
    if (name.empty() || port.size() > 5) return {};
    for (char c : port)
        if (c < '0' || c > '9') return {};
    for (char c : name) {
        bool fits = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '-' || c == '_' || c == ':' || c == '[' || c == ']';
        if (!fits) return {};
    }
    std::string host = lowerAscii(name);
    // A name of only "." ends up empty here.
    if (host.back() == '.') host.pop_back();  // "localhost." is "localhost"
    return host;
}

// The port is ignored; ipv6Literal works on the bracketed form hostNameOf keeps, and names match
// case-insensitively.
bool knownHost(std::string_view hostHeader, const std::vector<std::string>& names) {
    std::string host = hostNameOf(hostHeader);
    if (host.empty()) return false;
    if (host == "localhost" || ipv4Literal(host) || ipv6Literal(host)) return true;
    return std::any_of(names.begin(), names.end(),
                       [&](const std::string& n) { return equalsNoCaseAscii(n, host); });
}

bool sameOrigin(std::string_view origin, std::string_view hostHeader) {
    constexpr std::string_view scheme = "http://";
    origin = trim(origin);
    hostHeader = trim(hostHeader);
    if (origin.size() <= scheme.size() || !equalsNoCaseAscii(origin.substr(0, 7), scheme))
        return false;
    std::string_view authority = origin.substr(scheme.size());
    if (authority.find('/') != std::string_view::npos) return false;
    return !hostHeader.empty() && equalsNoCaseAscii(authority, hostHeader);
}

// Parts split on ';' are trimmed and matched case-sensitively, the first wins; "pelta_session2=x"
// does not match "pelta_session", and "pelta_session=" gives empty, as if absent.
std::string cookieValue(std::string_view cookies, std::string_view name) {
    size_t pos = 0;
    while (pos < cookies.size()) {
        size_t end = cookies.find(';', pos);
        if (end == std::string_view::npos) end = cookies.size();
        std::string_view part = trim(cookies.substr(pos, end - pos));
        if (part.size() > name.size() && part.substr(0, name.size()) == name &&
            part[name.size()] == '=')
            return std::string(part.substr(name.size() + 1));
        pos = end + 1;
    }
    return {};
}

uint64_t eventNumber(std::string_view text) {
    uint64_t v = 0;
    // Empty, non-digit or over-18-digit text gives 0.
    return decimal(text, v) ? v : 0;
}

bool isLoopback(const std::string& a) {
    if (a == "localhost") return true;
    in_addr v4{};
    // ntohl puts the first octet in the top byte, so 127.x.y.z gives 127; "127.evil.example" fails
    // inet_pton and is not loopback.
    if (inet_pton(AF_INET, a.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    std::string v6 =
        a.size() > 2 && a.front() == '[' && a.back() == ']' ? a.substr(1, a.size() - 2) : a;
    in6_addr six{};
    return inet_pton(AF_INET6, v6.c_str(), &six) == 1 && IN6_IS_ADDR_LOOPBACK(&six);
}

}  // namespace pelta::shell
