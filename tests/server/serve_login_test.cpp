// `pelta serve` on an address other machines reach lets in only the users
// given a password with `pelta user`: with none it refuses to start, and a
// password too short is refused without changing anything.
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

    // Runs `pelta ARGS` with `input` on its standard input and answers its
    // exit status. A server that starts runs until `timeout` stops it (status
    // 124); the wait is long enough for a busy machine to create the database
    // and refuse first, and a command that is not a server has a minute.
    int pelta(const std::string& args, std::string& output, const std::string& input = {}) {
        const char* limit = args.rfind("serve ", 0) == 0 ? "8" : "60";
        const std::string cmd = "printf '%s\\n' '" + input + "' | XDG_CONFIG_HOME='" +
                                dir_.string() + "' timeout " + limit + " " + PELTA_TOOL_FILE + " " +
                                args + " 2>&1";
        output.clear();
        FILE* p = ::popen(cmd.c_str(), "r");
        char buf[512];
        while (p && std::fgets(buf, sizeof buf, p))
            output += buf;
        const int status = p ? ::pclose(p) : -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    int serve(const std::string& address, std::string& output) {
        return pelta("serve --address " + address + " --port 0 --db '" + db() + "'", output);
    }
    std::string db() const { return (dir_ / "shop.db").string(); }

    fs::path dir_;
};

TEST_F(ServeLogin, AnOpenAddressNeedsAUserWithAPassword) {
    std::string out;
    EXPECT_EQ(serve("0.0.0.0", out), 2) << out;
    EXPECT_NE(out.find("needs a login: give a user a password with \"pelta user password NAME\""),
              std::string::npos)
        << out;
    // Seven characters are too few: refused, and still nobody may log in.
    EXPECT_EQ(pelta("user password admin --db '" + db() + "'", out, "abc1234"), 1) << out;
    EXPECT_NE(out.find("A password has at least 8 characters"), std::string::npos) << out;
    EXPECT_EQ(serve("0.0.0.0", out), 2) << out;
    // An unknown user has no password to set.
    EXPECT_EQ(pelta("user password nobody --db '" + db() + "'", out, "abcd1234"), 1) << out;
    EXPECT_NE(out.find("Unknown user nobody"), std::string::npos) << out;

    // Eight characters: the server starts and runs until it is stopped.
    EXPECT_EQ(pelta("user password admin --db '" + db() + "'", out, "abcd1234"), 0) << out;
    EXPECT_EQ(serve("0.0.0.0", out), 124) << out;
    EXPECT_EQ(out.find("needs a login"), std::string::npos) << out;
}

TEST_F(ServeLogin, TheLoopbackAddressStartsWithoutPasswords) {
    std::string out;
    EXPECT_EQ(serve("127.0.0.1", out), 124) << out;
    EXPECT_EQ(out.find("needs a login"), std::string::npos) << out;
}

TEST_F(ServeLogin, UsersAreAddedOnceIntoGroupsThatExist) {
    std::string out;
    EXPECT_EQ(
        pelta("user add kasa1 --full-name 'Каса 1' --group Administrators --db '" + db() + "'",
              out),
        0)
        << out;
    EXPECT_EQ(pelta("user add KASA1 --db '" + db() + "'", out), 1) << out;
    EXPECT_NE(out.find("The user KASA1 exists"), std::string::npos) << out;
    EXPECT_EQ(pelta("user add kasa2 --group Касиери --db '" + db() + "'", out), 1) << out;
    EXPECT_NE(out.find("There is no group Касиери"), std::string::npos) << out;
    EXPECT_EQ(pelta("user remove kasa1 --db '" + db() + "'", out), 2) << out;
}

}  // namespace
