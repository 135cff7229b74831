// The built front end as files under one folder. A request's path is taken
// only when every segment is a plain name (no "..", ".", control characters
// or NUL), and every folder and the file itself are opened without following
// a symbolic link, so nothing outside the folder — and nothing a link inside
// it points at — is ever served.
//
// `StaticFiles` keeps each file as it is sent: read and compressed (Brotli and
// gzip) once, with a validator made from its content, and read again only
// when the file on disk changed.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace pelta::shell {

struct StaticFile {
    std::string contentType;
    std::string bytes;
};

// The file for the decoded request path (`/` is index.html); nullopt when
// there is none that may be served.
std::optional<StaticFile> readStaticFile(const std::string& root, const std::string& path);

// The content type of a file name by its extension.
std::string contentTypeOf(const std::string& name);

// A file ready to send.
struct PreparedFile {
    std::string contentType;
    std::string bytes;
    std::string brotli;  // empty when compressing is not worth it
    std::string gzip;
    std::string etag;  // a strong validator, quoted
    // A build asset whose name carries the hash of its content: it never
    // changes under that name.
    bool immutable = false;
};

// Whether an Accept-Encoding header takes `coding` ("br", "gzip").
bool acceptsEncoding(const std::string& acceptEncoding, const std::string& coding);
// Whether an If-None-Match header names `etag`.
bool matchesEtag(const std::string& ifNoneMatch, const std::string& etag);

class StaticFiles {
public:
    explicit StaticFiles(std::string root) : root_(std::move(root)) {}

    // The file for the decoded request path, or null.
    std::shared_ptr<const PreparedFile> find(const std::string& path);
    // Prepares index.html and the build's assets now, so that the first
    // page does not wait for their compression.
    void warm();

private:
    struct Entry {
        std::string identity;  // device, inode, size and change time
        std::shared_ptr<const PreparedFile> file;
    };

    std::string root_;
    std::mutex mutex_;
    std::map<std::string, Entry> entries_;
};

}  // namespace pelta::shell
