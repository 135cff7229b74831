// An .xls workbook is read in a process of its own (pelta-xls-reader, beside
// the program): the older binary format goes through FreeXL, and a file that
// upsets FreeXL must not take the shell down with it. The reader gets a
// private temporary copy, answers the sheet's bytes on its standard output,
// and is stopped when it takes too long.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "framework/workbook/sheet_bytes.h"
#include "platform/automation/error.h"

extern char** environ;

namespace pelta::workbook {

namespace {

constexpr auto kTimeLimit = std::chrono::seconds(120);
// The sheet's bytes the reader may answer at the most.
constexpr size_t kMaxAnswer = size_t{1} << 30;

[[noreturn]] void damaged() {
    raise(errc::InvalidData, "Файлът е повреден или не е работна книга на Excel (.xls).",
          "Workbook");
}

[[noreturn]] void noReader() {
    raise(errc::FileNotFound, "Четецът на .xls файлове (pelta-xls-reader) не е намерен.",
          "Workbook");
}

std::string readerPath() {
    if (const char* path = std::getenv("PELTA_XLS_READER"); path && *path) return path;
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) noReader();
    auto path = self.parent_path() / "pelta-xls-reader";
    if (!std::filesystem::exists(path, ec)) noReader();
    return path.string();
}

// A file only this process can read, removed when done with.
class TemporaryCopy {
public:
    explicit TemporaryCopy(std::span<const uint8_t> bytes) {
        const char* dir = std::getenv("TMPDIR");
        path_ = std::string(dir && *dir ? dir : "/tmp") + "/pelta-workbook-XXXXXX";
        int fd = mkostemp(path_.data(), O_CLOEXEC);
        if (fd < 0) raise(errc::PathNotFound, "Няма място за временен файл.", "Workbook");
        size_t written = 0;
        while (written < bytes.size()) {
            ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                ::close(fd);
                std::remove(path_.c_str());
                raise(errc::PathNotFound, "Няма място за временен файл.", "Workbook");
            }
            written += static_cast<size_t>(n);
        }
        ::close(fd);
    }
    ~TemporaryCopy() { std::remove(path_.c_str()); }
    TemporaryCopy(const TemporaryCopy&) = delete;
    TemporaryCopy& operator=(const TemporaryCopy&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

struct Pipe {
    int fd[2] = {-1, -1};
    Pipe() {
        if (pipe2(fd, O_CLOEXEC) != 0)
            raise(errc::Fail, "Четецът на .xls файлове не може да бъде пуснат.", "Workbook");
    }
    ~Pipe() {
        for (int f : fd)
            if (f >= 0) ::close(f);
    }
    void closeEnd(int i) {
        if (fd[i] >= 0) ::close(fd[i]);
        fd[i] = -1;
    }
};

}  // namespace

Sheet readXls(std::span<const uint8_t> bytes) {
    const std::string reader = readerPath();
    TemporaryCopy copy(bytes);
    Pipe out, err;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out.fd[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err.fd[1], STDERR_FILENO);
    std::string program = reader;
    std::string file = copy.path();
    char* argv[] = {program.data(), file.data(), nullptr};
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, reader.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    out.closeEnd(1);
    err.closeEnd(1);
    if (spawned != 0) noReader();

    // Both answers are read as they come, so that neither pipe fills up.
    Bytes answer;
    std::string complaint;
    const auto deadline = std::chrono::steady_clock::now() + kTimeLimit;
    bool overrun = false;
    while (out.fd[0] >= 0 || err.fd[0] >= 0) {
        pollfd fds[2] = {{out.fd[0], POLLIN, 0}, {err.fd[0], POLLIN, 0}};
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            overrun = true;
            break;
        }
        int ready = ::poll(fds, 2, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            uint8_t buffer[65536];
            ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                (i == 0 ? out : err).closeEnd(0);
                continue;
            }
            if (i == 0) {
                answer.insert(answer.end(), buffer, buffer + n);
                if (answer.size() > kMaxAnswer) overrun = true;
            } else if (complaint.size() < 4096) {
                complaint.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(n));
            }
        }
        if (overrun) break;
    }
    if (overrun) ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (overrun) damaged();
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        try {
            return decodeSheet(answer);
        } catch (const Error&) {
            damaged();
        }
    }
    // The reader's own refusal (a password, a sheet too large) is told as it
    // said it; anything else (it died) as a damaged file.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 2 && !complaint.empty() &&
        complaint.size() < 1000)
        raise(errc::InvalidData, complaint, "Workbook");
    damaged();
}

}  // namespace pelta::workbook
