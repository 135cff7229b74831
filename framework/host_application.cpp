/*
 * Implements the host application object that library code queries for its log name, error hook,
 * logger, debug console, forms and options. The setters configure the same state, and
 * offeredErrors reads back the errors offered. One mutex guards every field, so both sides may
 * call from different threads, and each getter answers a copy taken under the lock.
 */
#include "framework/host_application.h"

#include <utility>

#include "framework/debug_console.h"
#include "framework/host_logger.h"
#include "platform/automation/ascii.h"
#include "platform/automation/error.h"
#include "platform/automation/registry.h"

namespace pelta::fw {

using namespace PeltaNom15;

// Starts with its own logger and debug console; setLogger or setDebugConsole replace them.
HostApplication::HostApplication()
    : logger_(pelta::makeRef<HostLogger>()), console_(pelta::makeRef<fw::DebugConsole>()) {}

std::string HostApplication::LogName() {
    std::lock_guard lock(mutex_);
    return logName_;
}

int32_t HostApplication::ErrorHook(int32_t Number, const std::string& Source,
                                   const std::string& Description, const std::string& Location) {
    std::lock_guard lock(mutex_);
    // Every offer is recorded, duplicates included, until clearOfferedErrors; the answer is
    // whatever setErrorAction stored last, or 0 if it was never called.
    offered_.push_back(OfferedError{Number, Source, Description, Location});
    return errorAction_;
}

pelta::Ref<IHostLogger> HostApplication::Logger() {
    std::lock_guard lock(mutex_);
    return logger_;
}

pelta::Ref<IDebugConsole> HostApplication::DebugConsole() {
    std::lock_guard lock(mutex_);
    return console_;
}

pelta::ObjectRef HostApplication::CreateForm(const std::string& ProgID) {
    try {
        return pelta::createObject(ProgID);
    } catch (const pelta::Error&) {
        return nullptr;
    }
}

pelta::Variant HostApplication::Option(const std::string& Name) {
    std::lock_guard lock(mutex_);
    // Names are lowered here as in setOption, so "Mode" and "MODE" find the same entry; an unknown
    // name answers an Empty Variant.
    auto it = options_.find(lowerAscii(Name));
    return it == options_.end() ? pelta::Variant() : it->second;
}

void HostApplication::setLogName(std::string name) {
    std::lock_guard lock(mutex_);
    logName_ = std::move(name);
}

void HostApplication::setErrorAction(int32_t action) {
    std::lock_guard lock(mutex_);
    errorAction_ = action;
}

std::vector<OfferedError> HostApplication::offeredErrors() const {
    std::lock_guard lock(mutex_);
    return offered_;
}

void HostApplication::clearOfferedErrors() {
    std::lock_guard lock(mutex_);
    offered_.clear();
}

void HostApplication::setLogger(pelta::Ref<IHostLogger> logger) {
    std::lock_guard lock(mutex_);
    logger_ = std::move(logger);
}

void HostApplication::setDebugConsole(pelta::Ref<IDebugConsole> console) {
    std::lock_guard lock(mutex_);
    console_ = std::move(console);
}

void HostApplication::setOption(const std::string& name, pelta::Variant value) {
    std::lock_guard lock(mutex_);
    options_[lowerAscii(name)] = std::move(value);
}

}  // namespace pelta::fw
