// `pelta user`: the accounts people log in with when the shell is reached
// from other machines.
//
//   pelta user add NAME [--full-name TEXT] [--group NAME]... [--db FILE]
//   pelta user password NAME [--db FILE]
//
// The password is read from standard input: asked twice without echo on a
// terminal, else the first line. FILE is the database `pelta serve` uses
// by default when not named.
#pragma once

#include <string>
#include <vector>

namespace pelta::shell {

// Runs the arguments after "user"; answers the exit code.
int userCommand(const std::vector<std::string>& args);

inline constexpr const char* kUserUsage =
    "pelta user add NAME [--full-name TEXT] [--group NAME]... [--db FILE]\n"
    "pelta user password NAME [--db FILE]\n";

}  // namespace pelta::shell
