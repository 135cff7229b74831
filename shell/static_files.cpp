#include "shell/static_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "platform/automation/ascii.h"

namespace pelta::shell {

namespace {

constexpr off_t kMaxFile = 64 << 20;

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
    Fd& operator=(Fd&& o) noexcept {
        std::swap(fd_, o.fd_);
        return *this;
    }
    int get() const noexcept { return fd_; }

private:
    int fd_;
};

// The path's segments, or nothing when one of them may not be served.
std::optional<std::vector<std::string>> segments(const std::string& path) {
    if (path.empty() || path.front() != '/') return std::nullopt;
    std::vector<std::string> parts;
    size_t start = 1;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string part = path.substr(start, end - start);
        if (part.empty()) {
            if (end != path.size()) return std::nullopt;  // "//"
        } else {
            if (part == "." || part == ".." || part.size() > 255) return std::nullopt;
            for (unsigned char c : part)
                if (c < 0x20 || c == 0x7f || c == '\\') return std::nullopt;
            parts.push_back(std::move(part));
        }
        start = end + 1;
    }
    if (parts.empty() || path.back() == '/') parts.push_back("index.html");
    return parts;
}

}  // namespace

std::string contentTypeOf(const std::string& name) {
    size_t dot = name.rfind('.');
    std::string ext = dot == std::string::npos ? "" : lowerAscii(name.substr(dot + 1));
    if (ext == "html") return "text/html; charset=utf-8";
    if (ext == "js" || ext == "mjs") return "text/javascript; charset=utf-8";
    if (ext == "css") return "text/css; charset=utf-8";
    if (ext == "json" || ext == "map") return "application/json";
    if (ext == "svg") return "image/svg+xml";
    if (ext == "png") return "image/png";
    if (ext == "ico") return "image/x-icon";
    if (ext == "woff2") return "font/woff2";
    if (ext == "woff") return "font/woff";
    if (ext == "txt") return "text/plain; charset=utf-8";
    return "application/octet-stream";
}

std::optional<StaticFile> readStaticFile(const std::string& root, const std::string& path) {
    auto parts = segments(path);
    if (!parts) return std::nullopt;
    Fd dir(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) return std::nullopt;
    for (size_t i = 0; i + 1 < parts->size(); ++i) {
        Fd next(::openat(dir.get(), (*parts)[i].c_str(),
                         O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.get() < 0) return std::nullopt;
        dir = std::move(next);
    }
    Fd file(::openat(dir.get(), parts->back().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (file.get() < 0 || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_size > kMaxFile)
        return std::nullopt;
    StaticFile out;
    out.contentType = contentTypeOf(parts->back());
    out.bytes.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (got < out.bytes.size()) {
        ssize_t n = ::read(file.get(), out.bytes.data() + got, out.bytes.size() - got);
        if (n <= 0) return std::nullopt;
        got += static_cast<size_t>(n);
    }
    return out;
}

}  // namespace pelta::shell
