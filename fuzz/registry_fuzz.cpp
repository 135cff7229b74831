// The class registry's file as a hostile or broken file: read, searched and
// rewritten. Only pelta::Error may come out.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "platform/automation/error.h"
#include "platform/automation/guid.h"
#include "platform/automation/registry.h"

using namespace pelta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::filesystem::path file =
        std::filesystem::temp_directory_path() /
        ("pelta_fuzz_registry_" + std::to_string(::getpid()) + ".ini");
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    try {
        ClassRegistry registry(file);
        auto entries = registry.entries();
        registry.findProgId("PeltaNom15.ctxItems");
        for (const auto& e : entries) {
            registry.findClsid(e.clsid);
            registry.findProgId(e.progId);
        }
        if (!entries.empty()) {
            registry.remove({entries.front().clsid});
            registry.add({entries.front()});
            if (!registry.findClsid(entries.front().clsid)) __builtin_trap();
        }
    } catch (const Error&) {
    }
    // The file and its lock go with the input, so that no run leaves them behind.
    std::error_code gone;
    std::filesystem::remove(file, gone);
    std::filesystem::remove(file.string() + ".lock", gone);
    return 0;
}
