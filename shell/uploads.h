// Files the person uploads from their own computer for a screen (a workbook
// to import). Each is written under a private folder of the session, by a
// name of the shell's own choosing, and the screen is given that path only:
// a request never names a path on the server. The folder goes with the
// session.
#pragma once

#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace pelta::shell {

class Uploads {
public:
    // The largest file taken (the server's limit of an upload's body, and
    // the largest workbook the reader opens).
    static constexpr size_t kMaxSize = size_t{64} << 20;

    Uploads() = default;
    ~Uploads();  // removes the folder and every file in it
    Uploads(const Uploads&) = delete;
    Uploads& operator=(const Uploads&) = delete;

    // Writes `bytes` as a file named as `fileName`'s last component (made
    // safe) in a folder of its own; nullopt when it is empty, too large or
    // cannot be written.
    std::optional<std::filesystem::path> store(const std::string& fileName, std::string_view bytes);

private:
    std::mutex mutex_;
    std::filesystem::path root_;
    int counter_ = 0;
};

}  // namespace pelta::shell
