/*
 * Appends lines to one log file at a time and flushes after each write, so Length, which asks the
 * file system for the size, counts every printed line.
 */
#include "framework/host_logger.h"

#include <filesystem>
#include <system_error>

namespace pelta::fw {

bool HostLogger::Open(const std::string& FileName) {
    // Closing first means a failed Open leaves no file open and fileName_ empty.
    Close();
    out_.open(FileName, std::ios::out | std::ios::app | std::ios::binary);
    if (!out_) return false;
    fileName_ = FileName;
    return true;
}

void HostLogger::Print(const std::string& Line) {
    if (!out_.is_open()) return;
    out_ << Line << '\n';
    out_.flush();
}

int64_t HostLogger::Length() {
    if (!out_.is_open()) return 0;
    out_.flush();
    std::error_code ec;
    auto size = std::filesystem::file_size(fileName_, ec);
    return ec ? 0 : static_cast<int64_t>(size);
}

void HostLogger::Close() {
    if (out_.is_open()) out_.close();
    // Resets the stream's failure bits so a later Open starts on a clean stream.
    out_.clear();
    fileName_.clear();
}

}  // namespace pelta::fw
