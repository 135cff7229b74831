/*
 * Parses the arguments that follow "user", opens the database given by --db or the default one,
 * and then adds a user or sets a password read from standard input. readSecret turns off terminal
 * echo for the read and restores it afterwards. Usage errors return 2, a pelta::Error from the
 * business layer returns 1, and success returns 0.
 */
#include "shell/user_command.h"

#include <termios.h>
#include <unistd.h>

#include <iostream>

#include "bll/accounts.h"
#include "bll/service.h"
#include "bll/store/database.h"
#include "platform/automation/error.h"
#include "shell/serve.h"

namespace pelta::shell {
namespace {

// A line of standard input; on a terminal the typed characters are not shown.
bool readSecret(const char* prompt, std::string& out) {
    // Prompt and echo handling apply only to a terminal; piped input is read silently.
    const bool terminal = ::isatty(STDIN_FILENO) != 0;
    termios before{};
    if (terminal) {
        std::cerr << prompt << std::flush;
        ::tcgetattr(STDIN_FILENO, &before);
        termios quiet = before;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    // The earlier terminal settings are restored even when getline fails, so a closed input never
    // leaves echo off.
    const bool read = static_cast<bool>(std::getline(std::cin, out));
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &before);
        // Supplies the line break whose echo was hidden when Enter was pressed.
        std::cerr << "\n";
    }
    // Strips a CR left by input with CRLF line ends, so a piped "secret\r\n" sets "secret".
    if (!out.empty() && out.back() == '\r') out.pop_back();
    return read;
}

int usage(const std::string& error) {
    std::cerr << "pelta: " << error << "\nusage: " << kUserUsage;
    return 2;
}

}  // namespace

int userCommand(const std::vector<std::string>& args) {
    if (args.size() < 2) return usage("name what to do and the user");
    const std::string& action = args[0];
    const std::string& name = args[1];
    std::string database;
    std::string fullName;
    std::vector<std::string> groups;
    for (size_t i = 2; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A value is demanded before the option's name is matched, so a trailing "--db" reports
        // the missing value rather than an unknown option.
        if (i + 1 >= args.size()) return usage("a value is missing after " + a);
        // --full-name and --group count only for add, so "password x --group a" fails as "unknown
        // option --group".
        if (a == "--db")
            database = args[++i];
        else if (a == "--full-name" && action == "add")
            fullName = args[++i];
        else if (a == "--group" && action == "add")
            groups.push_back(args[++i]);
        else
            return usage("unknown option " + a);
    }
    if (database.empty()) database = defaultDemoDatabase();
    try {
        // The database is opened before the action is checked, so an unknown action still opens it
        // before failing.
        auto db = pelta::bll::openDatabase(database);
        if (action == "add") {
            pelta::bll::addUser(*db, name, fullName, groups);
            std::cout << "added the user " << name << "\n";
            return 0;
        }
        if (action == "password") {
            std::string password;
            if (!readSecret("Password: ", password)) return usage("no password was given");
            // The second entry is asked for only on a terminal; piped input gives one line that is
            // used as it is.
            if (::isatty(STDIN_FILENO)) {
                std::string again;
                if (!readSecret("Again: ", again) || again != password) {
                    std::cerr << "pelta: the two passwords differ; nothing changed\n";
                    return 1;
                }
            }
            pelta::bll::setUserPassword(*db, name, password);
            std::cout << "set the password of " << name << "\n";
            return 0;
        }
        return usage("unknown action " + action);
    } catch (const pelta::Error& e) {
        std::cerr << "pelta: " << e.description() << "\n";
        return 1;
    }
}

}  // namespace pelta::shell
