/*
 * Keeps a register of live instances keyed by string, a counter that hands out instance ids and a
 * count of console refreshes. Every method holds the one mutex for its whole body.
 */
#include "framework/debug_console.h"

namespace pelta::fw {

int32_t DebugConsole::NextInstanceID() {
    std::lock_guard lock(mutex_);
    // Pre-increment, so the first id handed out is 1.
    return ++lastID_;
}

bool DebugConsole::AddInstance(const std::string& Key, const std::string& Description) {
    std::lock_guard lock(mutex_);
    // A duplicate key keeps the old description and returns false.
    return instances_.emplace(Key, Description).second;
}

bool DebugConsole::RemoveInstance(const std::string& Key) {
    std::lock_guard lock(mutex_);
    return instances_.erase(Key) > 0;
}

int32_t DebugConsole::InstanceCount() {
    std::lock_guard lock(mutex_);
    return static_cast<int32_t>(instances_.size());
}

void DebugConsole::RefreshConsole() {
    std::lock_guard lock(mutex_);
    ++refreshes_;
}

std::map<std::string, std::string> DebugConsole::instances() const {
    std::lock_guard lock(mutex_);
    // Returns a copy, which the caller reads without holding the lock.
    return instances_;
}

int32_t DebugConsole::refreshCount() const {
    std::lock_guard lock(mutex_);
    return refreshes_;
}

}  // namespace pelta::fw
