// The adapter from the framework's extenders to the shell's screens.
//
// Per browser session, on its user-interface thread: a business-logic
// connection for the person, the session's dialog broker as the framework's
// user agent of that thread, and the screens made from the library's list
// controls (ListScreen), the detail forms they show (DetailScreen) and the
// selectors' lists shown for choosing (SelectorScreen).
#pragma once

#include <string>

#include "shell/library_host.h"

namespace pelta::shell {

struct FrameworkOptions {
    std::string database;  // the SQLite file of the business-logic service
    // The user of a session nobody logged into (a loopback address).
    std::string defaultUser = "admin";
    // Where the framework keeps the people's settings (grid layouts); empty:
    // in memory only.
    std::string settingsFile;
};

// Registers the framework's classes in the process (once) and answers the
// factory of per-session adapters for LibraryHost::setListAdapter.
ListAdapterFactory frameworkListAdapter(FrameworkOptions options);

}  // namespace pelta::shell
