// Screen settings kept per layout key, in memory and, when a file is set, in
// that file (written after every change).
#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <string>

#include "platform/automation/variant.h"

namespace pelta::fw {

class SettingsStore {
public:
    // The store of the process's screens (FrameworkServices::settings).
    static SettingsStore& shared();

    pelta::Variant get(const std::string& layoutKey, const std::string& name,
                       const pelta::Variant& defaultValue) const;
    void put(const std::string& layoutKey, const std::string& name, pelta::Variant value);
    // Loads the settings kept in `file` (none when it does not exist or cannot
    // be read) and writes every later change there. An empty path keeps
    // settings in memory only.
    void setFile(std::filesystem::path file);
    void clear();  // forgets every setting (the file is left as it is)

private:
    void writeFile() const;

    mutable std::mutex mutex_;
    std::filesystem::path file_;
    std::map<std::string, std::map<std::string, pelta::Variant>> values_;
};

}  // namespace pelta::fw
