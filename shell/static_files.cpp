/*
 * Serves files below a web root. A request path is split into checked segments, and each directory
 * is opened one by one with openat and O_NOFOLLOW, so no link is followed and no segment can climb
 * out. StaticFiles prepares each file once: it stores the bytes, a content ETag, a content type,
 * whether the file is a hashed asset, and brotli and gzip copies of larger text files. Entries are
 * keyed by path and checked against the file's current status, so a changed file is read again.
 * warm prepares the index and the assets in advance. acceptsEncoding and matchesEtag read the
 * request headers that choose between the stored forms.
 */
#include "shell/static_files.h"

#include <brotli/encode.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cctype>
#include <cstdio>

#include <vector>

#include "platform/automation/ascii.h"

namespace pelta::shell {

namespace {

// 64 MiB; larger files are never served.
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
    // Swapping hands the old descriptor to the moved-from object, which closes it. This is how
    // `dir = std::move(next)` in openStatic closes each parent directory.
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
    // `<=` lets the last segment be read. For example, "/docs/" gives "docs" plus an empty tail
    // that is skipped, then index.html is added; "/a//b" is refused; "/" gives only index.html.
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
    // The extension is lowercased, so "APP.JS" is served as JavaScript; a name without a dot gets
    // octet-stream.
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

namespace {

// The file for the path, opened without following a link, with its status.
struct Opened {
    Fd fd;
    struct stat st;
    std::string name;
};

std::optional<Opened> openStatic(const std::string& root, const std::string& path) {
    auto parts = segments(path);
    if (!parts) return std::nullopt;
    // The root itself is opened following links; only the segments below it are opened with
    // O_NOFOLLOW.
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
    // Directories, devices and pipes are refused as well as oversized files.
    if (file.get() < 0 || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_size > kMaxFile)
        return std::nullopt;
    return Opened{std::move(file), st, parts->back()};
}

std::optional<std::string> readAll(const Opened& f) {
    // Exactly the stat size is read. A file that shrank fails on the early end, and bytes added
    // since the stat are ignored.
    std::string bytes(static_cast<size_t>(f.st.st_size), '\0');
    size_t got = 0;
    while (got < bytes.size()) {
        ssize_t n = ::read(f.fd.get(), bytes.data() + got, bytes.size() - got);
        if (n <= 0) return std::nullopt;
        got += static_cast<size_t>(n);
    }
    return bytes;
}

std::string identityOf(const struct stat& st) {
    // Device, inode, size and both change times to the nanosecond; replacing or rewriting the file
    // changes this string and invalidates the cache entry.
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" +
           std::to_string(st.st_size) + ":" + std::to_string(st.st_ctim.tv_sec) + "." +
           std::to_string(st.st_ctim.tv_nsec) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
           std::to_string(st.st_mtim.tv_nsec);
}

bool compressible(const std::string& contentType) {
    return contentType.rfind("text/", 0) == 0 || contentType == "image/svg+xml" ||
           contentType == "application/json";
}

// Quality 5: the 1.2 MB bundle in a fifth of a second, a tenth larger than at
// the best quality, which takes seconds (the server prepares the files as it
// starts).
constexpr int kBrotliQuality = 5;

std::string brotli(const std::string& bytes) {
    std::string out(BrotliEncoderMaxCompressedSize(bytes.size()), '\0');
    size_t size = out.size();
    if (!BrotliEncoderCompress(kBrotliQuality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT,
                               bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()), &size,
                               reinterpret_cast<uint8_t*>(out.data())))
        return {};
    out.resize(size);
    return out;
}

std::string gzip(const std::string& bytes) {
    z_stream z{};
    // Window bits 15 + 16 make zlib write a gzip header and trailer.
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    // deflateBound sizes the buffer so that a single Z_FINISH call can finish the stream; anything
    // short of Z_STREAM_END answers an empty string.
    std::string out(deflateBound(&z, static_cast<uLong>(bytes.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return rc == Z_STREAM_END ? out : std::string();
}

// A strong validator from the content (FNV-1a, 64 bits) and its length.
std::string etagOf(const std::string& bytes) {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char text[40];
    // The result is the quoted hash in 16 hex digits, a dash, and the length in hex; for example,
    // a 1024-byte file ends in "-400".
    std::snprintf(text, sizeof text, "\"%016llx-%zx\"", static_cast<unsigned long long>(h),
                  bytes.size());
    return text;
}

// "/assets/index-k4_bAXmk.js": a name the build made from the content's hash,
// eight letters, digits, "_" or "-" after a "-" (the hash may hold a "-" of
// its own: "index-DgGj2MW-.js").
bool hashedAsset(const std::string& path) {
    constexpr size_t kHash = 8;
    if (path.rfind("/assets/", 0) != 0) return false;
    std::string name = path.substr(path.rfind('/') + 1);
    size_t dot = name.rfind('.');
    // `dot >= 10` keeps the indexes in range and leaves at least one character before the dash.
    // For "index-k4_bAXmk.js", the dot is at 14, position 5 holds "-", and positions 6 to 13 are
    // checked.
    if (dot == std::string::npos || dot < kHash + 2 || name[dot - kHash - 1] != '-') return false;
    for (size_t i = dot - kHash; i < dot; ++i) {
        char c = name[i];
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return false;
    }
    return true;
}

std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

}  // namespace

std::optional<StaticFile> readStaticFile(const std::string& root, const std::string& path) {
    auto f = openStatic(root, path);
    if (!f) return std::nullopt;
    auto bytes = readAll(*f);
    if (!bytes) return std::nullopt;
    return StaticFile{contentTypeOf(f->name), std::move(*bytes)};
}

bool acceptsEncoding(const std::string& acceptEncoding, const std::string& coding) {
    size_t start = 0;
    while (start <= acceptEncoding.size()) {
        size_t end = acceptEncoding.find(',', start);
        if (end == std::string::npos) end = acceptEncoding.size();
        std::string part = acceptEncoding.substr(start, end - start);
        size_t semi = part.find(';');
        // The coding is compared lowercased, so the caller passes it in lower case. The first
        // entry naming the coding decides the answer.
        if (lowerAscii(trim(part.substr(0, semi))) == coding) {
            if (semi == std::string::npos) return true;
            // "q=0" (or "q=0.000") refuses it.
            std::string q = trim(part.substr(semi + 1));
            // Only zeros and dots may follow "q=". For example, "q=0.5" contains a 5 and is
            // accepted, and "q=0.000" is refused.
            return !(q.rfind("q=0", 0) == 0 && q.find_first_not_of("q=0.") == std::string::npos);
        }
        start = end + 1;
    }
    return false;
}

bool matchesEtag(const std::string& ifNoneMatch, const std::string& etag) {
    // "*" matches any current file.
    if (trim(ifNoneMatch) == "*") return true;
    size_t start = 0;
    while (start <= ifNoneMatch.size()) {
        size_t end = ifNoneMatch.find(',', start);
        if (end == std::string::npos) end = ifNoneMatch.size();
        std::string tag = trim(ifNoneMatch.substr(start, end - start));
        if (tag.rfind("W/", 0) == 0) tag = tag.substr(2);  // compared weakly, as for a GET
        if (tag == etag) return true;
        start = end + 1;
    }
    return false;
}

std::shared_ptr<const PreparedFile> StaticFiles::find(const std::string& path) {
    auto f = openStatic(root_, path);
    if (!f) return nullptr;
    // "/" and "/index.html" share one entry; other directory paths keep their own keys.
    const std::string key = path == "/" ? "/index.html" : path;
    const std::string identity = identityOf(f->st);
    {
        std::lock_guard lock(mutex_);
        auto it = entries_.find(key);
        // The lookup holds the lock only briefly. Reading and compressing happen outside it, so
        // two requests may prepare the same file, and the one stored last wins.
        if (it != entries_.end() && it->second.identity == identity) return it->second.file;
    }
    auto bytes = readAll(*f);
    if (!bytes) return nullptr;
    auto file = std::make_shared<PreparedFile>();
    file->contentType = contentTypeOf(f->name);
    file->etag = etagOf(*bytes);
    file->immutable = hashedAsset(key);
    // Files under 1024 bytes are sent only as they are.
    if (compressible(file->contentType) && bytes->size() >= 1024) {
        file->brotli = brotli(*bytes);
        file->gzip = gzip(*bytes);
    }
    file->bytes = std::move(*bytes);
    std::lock_guard lock(mutex_);
    entries_[key] = Entry{identity, file};
    return file;
}

void StaticFiles::warm() {
    find("/index.html");
    Fd dir(::open((root_ + "/assets").c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (dir.get() < 0) return;
    // fdopendir takes ownership of the descriptor it is given, and closedir closes it; the dup
    // leaves the Fd its own copy to close.
    DIR* d = ::fdopendir(::dup(dir.get()));
    if (!d) return;
    std::vector<std::string> names;
    while (dirent* e = ::readdir(d))
        if (e->d_name[0] != '.') names.emplace_back(e->d_name);
    ::closedir(d);
    for (const std::string& name : names)
        find("/assets/" + name);
}

}  // namespace pelta::shell
