/*
 * Writes uploaded bytes under one temporary folder that mkdtemp makes on the first upload. Each
 * file sits in a numbered subfolder, so two uploads of the same name never overwrite each other.
 * The mutex guards the folder path and the counter, and the destructor deletes the whole tree.
 */
#include "shell/uploads.h"

#include <cstdlib>
#include <fstream>
#include <system_error>

#include "shell/downloads.h"
#include "shell/log.h"

namespace pelta::shell {

namespace fs = std::filesystem;

Uploads::~Uploads() {
    std::lock_guard lock(mutex_);
    if (root_.empty()) return;
    std::error_code ec;
    fs::remove_all(root_, ec);
}

std::optional<fs::path> Uploads::store(const std::string& fileName, std::string_view bytes) {
    // Checked before locking: zero bytes or more than 64 MiB (kMaxSize) is refused at once.
    if (bytes.empty() || bytes.size() > kMaxSize) return std::nullopt;
    std::lock_guard lock(mutex_);
    std::error_code ec;
    if (root_.empty()) {
        std::string pattern = (fs::temp_directory_path(ec) / "pelta-uploads-XXXXXX").string();
        // mkdtemp rewrites the XXXXXX in place, so on success pattern names the created folder; on
        // failure root_ stays empty and the next upload tries again.
        if (ec || !mkdtemp(pattern.data())) {
            logLine("no folder for uploads: " + pattern);
            return std::nullopt;
        }
        root_ = pattern;
    }
    // A folder of its own keeps the person's name (its last component, made
    // safe), which the screen shows.
    const fs::path folder = root_ / std::to_string(++counter_);
    fs::create_directory(folder, ec);
    if (ec) return std::nullopt;
    const fs::path path = folder / safeDownloadName(fileName);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // On a failed write the folder and any partial file stay until the destructor removes root_.
    if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return std::nullopt;
    return path;
}

}  // namespace pelta::shell
