// The host's debug console.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "library/contracts/Framework.h"

namespace pelta::fw {

// The debug console and the register of live objects of all libraries.
class DebugConsole : public PeltaNom15::IDebugConsole {
public:
    int32_t NextInstanceID() override;
    bool AddInstance(const std::string& Key, const std::string& Description) override;
    bool RemoveInstance(const std::string& Key) override;
    int32_t InstanceCount() override;
    void RefreshConsole() override;

    // The register: key and description of every live instance.
    std::map<std::string, std::string> instances() const;
    int32_t refreshCount() const;

private:
    mutable std::mutex mutex_;
    int32_t lastID_ = 0;
    int32_t refreshes_ = 0;
    std::map<std::string, std::string> instances_;
};

}  // namespace pelta::fw
