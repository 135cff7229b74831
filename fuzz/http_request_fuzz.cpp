// What a client sends before a session exists: request heads and bodies as
// the connection loop frames them, Host and Origin headers, cookies, event
// numbers, file paths, and the JSON bodies and fields the interface reads.
// The first byte picks the reader; a broken promise of a reader traps.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/automation/error.h"
#include "shell/api_request.h"
#include "shell/http_request.h"
#include "shell/static_files.h"

using namespace pelta::shell;

namespace {

// Trapping turns a broken promise into a crash that the fuzzer records.
void check(bool promise) {
    if (!promise) __builtin_trap();
}

// The files served, made once and gone when the run ends.
struct WebRoot {
    // The process id in the name keeps parallel fuzzing processes from sharing or deleting each
    // other's files.
    std::string dir =
        (std::filesystem::temp_directory_path() / ("pelta_fuzz_web_" + std::to_string(::getpid())))
            .string();
    // The two files and their exact contents are what file() compares any served result against.
    WebRoot() {
        std::filesystem::create_directories(std::filesystem::path(dir) / "assets");
        std::ofstream(std::filesystem::path(dir) / "index.html") << "<!doctype html>";
        std::ofstream(std::filesystem::path(dir) / "assets" / "app.js") << "export {}";
    }
    ~WebRoot() {
        std::error_code gone;
        std::filesystem::remove_all(dir, gone);
    }
};

const std::string& webRoot() {
    // Built on the first call only, so the directory exists once and is removed by the destructor
    // at exit.
    static const WebRoot root;
    return root.dir;
}

void frame(std::string_view text) {
    // The small limits let short fuzz inputs reach every refusal: head 512 bytes, 8 headers, body
    // 256.
    FramingLimits limits;
    limits.maxHead = 512;
    limits.maxHeaders = 8;
    limits.maxBody = 256;
    Framing f = frameRequest(text, limits);
    switch (f.state) {
        case Framing::State::Incomplete:
            // A head may be incomplete only while shorter than maxHead; an unterminated 600-byte
            // head must be refused instead.
            check(text.size() < limits.maxHead);
            break;
        case Framing::State::Complete:
            check(f.headLength >= 4 && f.headLength <= text.size() &&
                  f.headLength <= limits.maxHead);
            // This runs only after the previous check has passed, so headLength is at least 4 and
            // the substr is in range.
            check(text.substr(f.headLength - 4, 4) == "\r\n\r\n");
            check(f.bodyLength <= limits.maxBody);
            // Removing an Expect header may shorten the head but never lengthen it.
            check(withoutExpect(text.substr(0, f.headLength)).size() <= f.headLength);
            break;
        case Framing::State::Refused:
            check(f.status == 400 || f.status == 411 || f.status == 413 || f.status == 415 ||
                  f.status == 431);
            break;
    }
}

void names(std::string_view text) {
    // The text splits at its first newline; with no newline, b is empty.
    size_t cut = text.find('\n');
    std::string_view a = text.substr(0, cut);
    std::string_view b = cut == std::string_view::npos ? "" : text.substr(cut + 1);
    if (knownHost(a, {"pelta.example"})) check(!hostNameOf(a).empty());
    if (sameOrigin(a, b)) check(!b.empty());
    // These results are not checked; the calls only must not crash.
    cookieValue(a, b);
    eventNumber(a);
    isLoopback(std::string(a));
}

void file(std::string_view text) {
    auto f = readStaticFile(webRoot(), std::string(text));
    // A served file must be one of the two written, whatever path the text names.
    if (f) check(f->bytes == "<!doctype html>" || f->bytes == "export {}");
}

void body(std::string_view text) {
    try {
        nlohmann::json j = parseBody(std::string(text));
        stringField(j, "user", false);
        integerField(j, "button", 1, 7);
        selectedKeys(j);
        if (j.contains("value")) {
            const nlohmann::json& v = plainValue(j);
            // Each kind is tried on its own, and a refusal of one kind is swallowed so the others
            // still run.
            for (const char* kind : {"text", "number", "date", "check", "combo"})
                try {
                    typedValue(v, kind);
                } catch (const ApiError&) {
                }
        }
    } catch (const ApiError& e) {
        // Any refusal of the body or its fields must be a 400.
        check(e.status == 400);
    }
    try {
        parseInteger(std::string(text), 1, 1000, "count");
    } catch (const ApiError& e) {
        check(e.status == 400);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte picks the reader and is not part of the input, e.g. 0x05 % 4 = 1 runs names
    // on the rest.
    std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 4) {
        case 0:
            frame(text);
            break;
        case 1:
            names(text);
            break;
        case 2:
            file(text);
            break;
        default:
            body(text);
            break;
    }
    return 0;
}
