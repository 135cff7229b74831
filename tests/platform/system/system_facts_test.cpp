// The operating system's facts, read from files given under a folder of the
// test's own, and the remote-session number from the environment.
#include <gtest/gtest.h>

#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include "platform/system/system_facts.h"

namespace fs = std::filesystem;

namespace {

class SystemFactsTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/pelta_sysfacts_XXXXXX";
        // mkdtemp fills in the six X's of tmpl in place and creates the folder, so tmpl has to be
        // a writable array rather than a string literal.
        root_ = ::mkdtemp(tmpl);
        ::uname(&u_);
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        fs::remove_all(root_, ec);
    }
    // Paths are relative to root_, so "proc/self/status" becomes root_/proc/self/status; the
    // parent folders are made first because the stream does not create them.
    void write(const std::string& path, const std::string& text) {
        fs::path p = root_ / path;
        fs::create_directories(p.parent_path());
        std::ofstream(p) << text;
    }

    fs::path root_;
    utsname u_{};
};

TEST_F(SystemFactsTest, FilesAreReadAsTheSystemWritesThem) {
    write("etc/os-release", "NAME=\"Пелта\"\nPRETTY_NAME=\"Пелта Линукс 1 (тест)\"\nID=pelta\n");
    write("proc/cpuinfo",
          "processor\t: 0\nmodel name\t: Intel(R)  Xeon(R)\tCPU E5 \n"
          "processor\t: 1\nmodel name\t: the second one\n");
    write("proc/meminfo", "MemFree:         1024 kB\nMemTotal:       16307200 kB\n");
    write("proc/self/status", "Name:\ttest\nVmRSS:\t   12595 kB\n");
    write("sys/class/dmi/id/sys_vendor", "Dell Inc.  \n");
    write("sys/class/dmi/id/product_name", "OptiPlex\t 7010\n");

    // Runs of spaces and tabs collapse to one space and trailing ones are dropped, so "Intel(R)
    // Xeon(R)\tCPU E5 " becomes "Intel(R) Xeon(R) CPU E5". MemTotal is taken even though MemFree
    // comes first, and the vendor and product join with a single space.
    const pelta::SystemFacts f = pelta::readSystemFacts(root_.string());
    EXPECT_EQ(f.os, std::string("Пелта Линукс 1 (тест) ") + u_.release);
    EXPECT_EQ(f.processor, "Intel(R) Xeon(R) CPU E5") << "the first processor";
    EXPECT_EQ(f.memoryKb, 16307200.0);
    EXPECT_EQ(f.residentKb, 12595.0);
    EXPECT_EQ(f.machine, "Dell Inc. OptiPlex 7010");
}

TEST_F(SystemFactsTest, MissingFilesLeaveTheFactsEmpty) {
    write("etc/os-release", "PRETTY_NAME=Plain\n");
    pelta::SystemFacts f = pelta::readSystemFacts(root_.string());
    EXPECT_EQ(f.os, std::string("Plain ") + u_.release) << "a name without quotes";

    // Without os-release, the os falls back to the kernel's sysname and release. The other files
    // were never written in this test, so their facts stay empty or zero.
    fs::remove(root_ / "etc/os-release");
    f = pelta::readSystemFacts(root_.string());
    EXPECT_EQ(f.os, std::string(u_.sysname) + " " + u_.release) << "the kernel's name instead";
    EXPECT_EQ(f.processor, "");
    EXPECT_EQ(f.memoryKb, 0.0);
    EXPECT_EQ(f.residentKb, 0.0);
    EXPECT_EQ(f.machine, "");
}

// Sets or clears environment variables for one test and puts them back.
class Environment {
public:
    // Only the first call for a name records the value as it was before the test, or nullopt if it
    // was unset. Later calls leave that record alone, so the destructor restores the original
    // value. A null value unsets the variable.
    void set(const char* name, const char* value) {
        if (!saved_.count(name)) {
            const char* old = std::getenv(name);
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~Environment() {
        for (const auto& [name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

TEST(RemoteSession, OnlyAnSshLoginHasASessionNumber) {
    Environment env;
    env.set("SSH_CONNECTION", nullptr);
    env.set("SSH_CLIENT", nullptr);
    env.set("XDG_SESSION_ID", "42");
    EXPECT_EQ(pelta::remoteSessionId(), "") << "a local login";

    env.set("SSH_CONNECTION", "10.0.0.1 50000 10.0.0.2 22");
    EXPECT_EQ(pelta::remoteSessionId(), "42");
    // An empty SSH_CONNECTION counts as absent, and SSH_CLIENT alone is enough to mark the login
    // as remote.
    env.set("SSH_CONNECTION", "");
    env.set("SSH_CLIENT", "10.0.0.1 50000 22");
    EXPECT_EQ(pelta::remoteSessionId(), "42");
    env.set("XDG_SESSION_ID", nullptr);
    EXPECT_EQ(pelta::remoteSessionId(), std::to_string(::getsid(0))) << "the process's session";

    EXPECT_FALSE(pelta::hostName().empty());
    EXPECT_LE(pelta::hostName().size(), 255u);
}

}  // namespace
