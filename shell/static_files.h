// The built front end as files under one folder. A request's path is taken
// only when every segment is a plain name (no "..", ".", control characters
// or NUL), and every folder and the file itself are opened without following
// a symbolic link, so nothing outside the folder — and nothing a link inside
// it points at — is ever served.
#pragma once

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

}  // namespace pelta::shell
