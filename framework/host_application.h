// The host application the framework services hand to the library: log
// name, error hook, logger, debug console and options.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "library/contracts/Framework.h"

namespace pelta::fw {

// An error offered to the host's error hook.
struct OfferedError {
    int32_t number = 0;
    std::string source;
    std::string description;
    std::string location;
};

// Starts with a logger of its own (HostLogger) and a debug console
// (fw::DebugConsole).
class HostApplication : public PeltaNom15::IHostApplication {
public:
    HostApplication();

    std::string LogName() override;
    int32_t ErrorHook(int32_t Number, const std::string& Source, const std::string& Description,
                      const std::string& Location) override;
    pelta::Ref<PeltaNom15::IHostLogger> Logger() override;
    pelta::Ref<PeltaNom15::IDebugConsole> DebugConsole() override;
    // Null when the identifier is unknown or creation fails.
    pelta::ObjectRef CreateForm(const std::string& ProgID) override;
    pelta::Variant Option(const std::string& Name) override;

    void setLogName(std::string name);
    // The action code the error hook answers (0, the default: not handled).
    void setErrorAction(int32_t action);
    std::vector<OfferedError> offeredErrors() const;
    void clearOfferedErrors();
    // Null switches the host's own logging or console off.
    void setLogger(pelta::Ref<PeltaNom15::IHostLogger> logger);
    void setDebugConsole(pelta::Ref<PeltaNom15::IDebugConsole> console);
    void setOption(const std::string& name, pelta::Variant value);

private:
    mutable std::mutex mutex_;
    std::string logName_;
    int32_t errorAction_ = 0;
    std::vector<OfferedError> offered_;
    pelta::Ref<PeltaNom15::IHostLogger> logger_;
    pelta::Ref<PeltaNom15::IDebugConsole> console_;
    std::map<std::string, pelta::Variant> options_;
};

}  // namespace pelta::fw
