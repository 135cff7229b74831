// `pelta serve` started on a port another program already listens on: it
// says so in Bulgarian and English, suggests --port and ends.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>

#include "shell/serve.h"

namespace pelta::shell {
namespace {

namespace fs = std::filesystem;

TEST(Serve, APortAlreadyTakenIsToldInBothLanguagesWithTheWayOut) {
    char tmpl[] = "/tmp/pelta_shell_serve_XXXXXX";
    // mkdtemp fills in the XXXXXX of tmpl in place. The registry and log folder variables then
    // point inside this directory for the serve run.
    fs::path dir = ::mkdtemp(tmpl);
    ::setenv("PELTA_REGISTRY", (dir / "registry.ini").c_str(), 1);
    ::setenv("PELTA_LOG_FOLDER", (dir / "logs").c_str(), 1);

    // Another program listens on a port of loopback.
    int other = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(other, 0);
    // With sin_port left at zero, bind picks a free port, and getsockname below reads back which
    // one it picked.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(other, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(other, 1), 0);
    socklen_t len = sizeof a;
    ::getsockname(other, reinterpret_cast<sockaddr*>(&a), &len);
    const int taken = ntohs(a.sin_port);

    ServeOptions o;
    o.database = (dir / "shop.db").string();
    o.port = taken;
    o.library = PELTA_LIBRARY_FILE;
    // The signal mask is restored after serve returns, so any change serve makes to this thread's
    // mask does not leak into later tests.
    sigset_t before;
    pthread_sigmask(SIG_SETMASK, nullptr, &before);
    ::testing::internal::CaptureStderr();
    const int code = serve(o);
    const std::string said = ::testing::internal::GetCapturedStderr();
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    ::close(other);

    // A busy port makes serve return 1 rather than wait or retry.
    EXPECT_EQ(code, 1);
    const std::string port = std::to_string(taken);
    EXPECT_NE(said.find("портът " + port + " на 127.0.0.1 е зает"), std::string::npos) << said;
    EXPECT_NE(said.find("port " + port + " on 127.0.0.1 is busy"), std::string::npos) << said;
    // The suggested way out is the next port up: if 40000 is taken, the message says "--port
    // 40001".
    EXPECT_NE(said.find("--port " + std::to_string(taken + 1)), std::string::npos) << said;

    ::unsetenv("PELTA_REGISTRY");
    ::unsetenv("PELTA_LOG_FOLDER");
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace pelta::shell
