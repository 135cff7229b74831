// `pelta serve` on an address other machines reach: without the shared
// password of eight characters or more it refuses to start, and opens no
// database before it does.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

class ServeLogin : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("pelta-serve-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs the server with `password` in the environment (none when
    // empty) and answers its exit status; a server that starts is stopped
    // after three seconds (status 124).
    int serve(const std::string& address, const std::string& password, std::string& output) {
        const std::string env = password.empty() ? "env -u PELTA_SHELL_PASSWORD "
                                                 : "env PELTA_SHELL_PASSWORD='" + password + "' ";
        const std::string cmd = env + "XDG_CONFIG_HOME='" + dir_.string() + "' timeout 3 " +
                                PELTA_TOOL_FILE + " serve --address " + address +
                                " --port 0 --db '" + (dir_ / "shop.db").string() + "' 2>&1";
        output.clear();
        FILE* p = ::popen(cmd.c_str(), "r");
        char buf[512];
        while (p && std::fgets(buf, sizeof buf, p))
            output += buf;
        const int status = p ? ::pclose(p) : -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path dir_;
};

TEST_F(ServeLogin, AnOpenAddressWithoutAPasswordIsRefused) {
    std::string out;
    EXPECT_EQ(serve("0.0.0.0", "", out), 2) << out;
    EXPECT_NE(out.find("needs a login: set PELTA_SHELL_PASSWORD (8 characters or more)"),
              std::string::npos)
        << out;
    EXPECT_FALSE(fs::exists(dir_ / "shop.db")) << "nothing opened before the refusal";
}

TEST_F(ServeLogin, APasswordOfSevenCharactersIsTooShort) {
    std::string out;
    EXPECT_EQ(serve("0.0.0.0", "abc1234", out), 2) << out;
    EXPECT_NE(out.find("needs a login"), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(dir_ / "shop.db"));
}

// Eight characters on an open address, or none on the loopback one: the
// server starts and runs until it is stopped.
TEST_F(ServeLogin, EightCharactersOrTheLoopbackAddressStart) {
    std::string out;
    EXPECT_EQ(serve("0.0.0.0", "abcd1234", out), 124) << out;
    EXPECT_EQ(out.find("needs a login"), std::string::npos) << out;
    EXPECT_TRUE(fs::exists(dir_ / "shop.db"));
    EXPECT_EQ(serve("127.0.0.1", "", out), 124) << out;
    EXPECT_EQ(out.find("needs a login"), std::string::npos) << out;
}

}  // namespace
