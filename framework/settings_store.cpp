// The file holds one property bag: a property per layout key, each a bag of
// the settings kept under that key.
#include "framework/settings_store.h"

#include <fstream>
#include <iterator>
#include <utility>

#include "platform/automation/ascii.h"
#include "platform/automation/error.h"
#include "platform/data/propertybag.h"

namespace pelta::fw {

// Made on the first call; a function-local static is initialized only once, even under concurrent
// first calls.
SettingsStore& SettingsStore::shared() {
    // Never destroyed, as the framework services: screens may still save
    // settings while the process ends.
    static auto* store = new SettingsStore;
    return *store;
}

pelta::Variant SettingsStore::get(const std::string& layoutKey, const std::string& name,
                                  const pelta::Variant& defaultValue) const {
    std::lock_guard lock(mutex_);
    // Both keys are lower-cased, so "Orders" and "ORDERS" reach the same settings; a missing
    // screen or name answers defaultValue.
    auto screen = values_.find(lowerAscii(layoutKey));
    if (screen == values_.end()) return defaultValue;
    auto it = screen->second.find(lowerAscii(name));
    return it == screen->second.end() ? defaultValue : it->second;
}

void SettingsStore::put(const std::string& layoutKey, const std::string& name,
                        pelta::Variant value) {
    std::lock_guard lock(mutex_);
    // Every put rewrites the whole file while holding the lock; if writeFile raises, the new value
    // is already kept in memory.
    values_[lowerAscii(layoutKey)][lowerAscii(name)] = std::move(value);
    writeFile();
}

void SettingsStore::setFile(std::filesystem::path file) {
    std::lock_guard lock(mutex_);
    file_ = std::move(file);
    // An empty path stops all writing. An empty path, or a file that cannot be opened, leaves the
    // values already in memory as they are.
    if (file_.empty()) return;
    std::ifstream in(file_, std::ios::binary);
    if (!in) return;
    pelta::Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    try {
        auto all = pelta::PropertyBag::fromContents(bytes);
        // Filled apart from values_ and moved in only when the whole file reads without error, so
        // a damaged file leaves values_ unchanged. Properties that are not bags are skipped.
        decltype(values_) loaded;
        for (const auto& key : all->names()) {
            auto* screen = pelta::query<pelta::PropertyBag>(all->readProperty(key).object());
            if (!screen) continue;
            auto& into = loaded[lowerAscii(key)];
            for (const auto& name : screen->names())
                into[lowerAscii(name)] = screen->readProperty(name);
        }
        values_ = std::move(loaded);
    } catch (const pelta::Error&) {
        // A damaged settings file costs the layouts, not the session: start
        // from the defaults and overwrite it on the next change.
    }
}

void SettingsStore::clear() {
    std::lock_guard lock(mutex_);
    values_.clear();
}

void SettingsStore::writeFile() const {
    // Runs under the caller's lock (put holds mutex_).
    if (file_.empty()) return;
    auto all = pelta::makeRef<pelta::PropertyBag>();
    for (const auto& [key, settings] : values_) {
        auto screen = pelta::makeRef<pelta::PropertyBag>();
        for (const auto& [name, value] : settings)
            screen->writeProperty(name, value);
        all->writeProperty(key, pelta::Variant(pelta::ObjectRef(screen)));
    }
    auto bytes = all->contents();
    auto temp = file_;
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out)
            pelta::raise(pelta::errc::PathNotFound,
                         "Cannot write the settings file " + file_.string());
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        if (!out)
            pelta::raise(pelta::errc::Fail, "Cannot write the settings file " + file_.string());
    }
    std::filesystem::rename(temp, file_);
}

}  // namespace pelta::fw
