/*
 * Turns a trapped error into a log record and then swallows it, rethrows it as pelta::Error, or
 * shows it in a message box. Each handler resolves the error (explicit argument, else the
 * exception in flight, else the thread's saved error), builds a location string, writes a debugger
 * line, and appends a block to a dated log file. The saved error lives in a thread-local slot that
 * PushError fills and PopError overwrites. Log files go through the host's logger when there is
 * one, else through stdio, and a new file gets a header first. The logging functions catch and
 * discard their own exceptions.
 */
#include "library/frame/mdErrorHandling.h"

#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <new>
#include <sstream>
#include <stdexcept>

#include "library/contracts/Constants.h"
#include "library/frame/mdClassFactory.h"
#include "library/frame/mdGlobals.h"
#include "library/frame/mdNomGlobals.h"
#include "platform/automation/error.h"
#include "platform/automation/registry.h"
#include "platform/system/system_facts.h"

namespace PeltaNom15 {
namespace mdErrorHandling {

namespace {

namespace fs = std::filesystem;

// Errors built from unknown exceptions carry this marker. LogError treats any description
// containing it as unexpected and writes to the local file instead of the host's logger.
constexpr const char* kUnexpectedMarker = "Непредвидено изключение:";
// Created by name for each logged error that has no stack text. If creation or the call fails, the
// stack line is left out.
constexpr const char* kStackWalkProgID = "ZonStackWalk.Symbols";  // optional component

const char kAnchor = 0;  // an address inside the library, to find its folder
// Set during static initialisation, so the timer counts from library load. Because it uses the
// steady clock, changes to the wall clock do not affect it.
const auto g_tLoaded = std::chrono::steady_clock::now();

// One slot per thread, so a PushError on one thread is invisible to the others. It starts as
// number 0 with empty texts.
thread_local ErrorInfo t_oSaved;

// The unsigned cast makes negative numbers print as their 32-bit pattern, for example -1 gives
// "FFFFFFFF".
std::string hex(int32_t n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%X", static_cast<uint32_t>(n));
    return buf;
}

// The kernel thread id, used both in the debugger prefix and in the log separator.
int64_t threadNumber() {
    return static_cast<int64_t>(gettid());
}

// Seconds since the library was loaded, "0.000".
std::string secondsSinceLoad() {
    std::chrono::duration<double> d = std::chrono::steady_clock::now() - g_tLoaded;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", d.count());
    return buf;
}

struct LocalNow {
    std::tm tm{};
    int ms = 0;
};

// The milliseconds come from the same time_point as tm, so the two agree. For example,
// 12:00:05.437 gives ms 437.
LocalNow localNow() {
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    LocalNow r;
    localtime_r(&t, &r.tm);
    r.ms = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000);
    return r;
}

std::string formatTm(const std::tm& tm, const char* pattern) {
    char buf[64];
    std::strftime(buf, sizeof buf, pattern, &tm);
    return buf;
}

// substr clamps to the string length, so a shorter s simply compares unequal.
bool startsWith(std::string_view s, std::string_view p) {
    return s.substr(0, p.size()) == p;
}

// Continuation lines indented by two tabs.
std::string indentLines(const std::string& text) {
    std::string r;
    r.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        r += c;
        if (c == '\n') r += "\t\t";
    }
    while (!r.empty() && (r.back() == '\t' || r.back() == '\n'))
        r.pop_back();
    return r;
}

// An empty string counts as blank.
bool isBlank(const std::string& s) {
    return s.find_first_not_of(" \t\r\n") == std::string::npos;
}

// A line of `description` that is "Pelta:" alone: the error was logged before.
bool loggedBefore(const std::string& description) {
    std::istringstream in(description);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line == "Pelta:") return true;
    }
    return false;
}

// Asks the dynamic loader which shared object holds kAnchor. The result is empty if the lookup
// fails, and LogFolder and buildLine both accept that.
std::string libraryPath() {
    Dl_info info{};
    if (dladdr(&kAnchor, &info) && info.dli_fname) return info.dli_fname;
    return {};
}

std::string fixed2(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

// Whether the build is Release or Debug is fixed at compile time by NDEBUG.
std::string buildLine() {
#ifdef NDEBUG
    const char* kind = "Release";
#else
    const char* kind = "Debug";
#endif
    return std::string(kLibName) + " 15.0 Build 0 (" + kind + ", " + libraryPath() + ")";
}

// The error to handle: the given one, else the exception in flight, else the
// one saved last.
ErrorInfo resolve(const ErrorInfo* error) {
    if (error) return *error;
    if (auto e = std::current_exception()) return ErrorFromException(e);
    return t_oSaved;
}

// ---- the instance register kept by the library ----------------------------
struct LocalRegister {
    int32_t next = 0;
    std::map<std::string, std::string> entries;
};
// Allocated once and never deleted, so it stays usable while other statics are being destroyed.
LocalRegister& localRegister() {
    static auto* s = new LocalRegister();
    return *s;
}

// ---- the debug switch -------------------------------------------------------
bool readDebugSwitch() {
    const char* v = std::getenv("_ZON_PELTA_DEBUG");
    if (!v || !*v) return false;
    return C2Dbl(pelta::Variant(std::string(v))) != 0.0;
}
// Read on first use only. The returned reference lets ReloadDebugSwitch overwrite the cached
// value.
bool& debugSwitch() {
    static bool s = readDebugSwitch();
    return s;
}

}  // namespace

// Rethrows the exception to find its type. The specific standard types are caught before
// std::exception, which would otherwise take them. A null pointer gives number 0 with empty texts.
ErrorInfo ErrorFromException(std::exception_ptr Exception) {
    ErrorInfo r;
    if (!Exception) return r;
    try {
        std::rethrow_exception(Exception);
    } catch (const pelta::Error& e) {
        r = {e.number(), e.source(), e.description(), e.line()};
    } catch (const std::bad_alloc&) {
        r = {pelta::errc::OutOfMemory, {}, pelta::describeError(pelta::errc::OutOfMemory), 0};
    } catch (const std::out_of_range& e) {
        r = {pelta::errc::SubscriptOutOfRange, {}, e.what(), 0};
    } catch (const std::invalid_argument& e) {
        r = {pelta::errc::InvalidProcedureCall, {}, e.what(), 0};
    } catch (const std::exception& e) {
        r = {pelta::errc::Fail, {}, e.what(), 0};
    } catch (...) {
        r = {pelta::errc::Fail, {}, std::string(kUnexpectedMarker) + " unknown exception", 0};
    }
    return r;
}

// Outside a handler the slot is left unchanged and the last saved error is returned.
ErrorInfo PushError() {
    if (auto e = std::current_exception()) t_oSaved = ErrorFromException(e);
    return t_oSaved;
}

// Nothing to do, because the saved error is already the current one.
void PopError() {}

void PopError(const ErrorInfo& Error) {
    t_oSaved = Error;
}

const ErrorInfo& SavedError() {
    return t_oSaved;
}

// For example, memoryKb 16305152 divided by 1024 twice gives "15.55" GB, and residentKb 12595
// divided by 1024 gives "12.30" MB.
std::string SystemFactsLine(const pelta::SystemFacts& Facts) {
    // The process has no graphics or window objects of its own here.
    return Facts.os + ", " + Facts.processor + ", " + fixed2(Facts.memoryKb / 1024.0 / 1024.0) +
           " GB, " + Facts.machine + ", Mem " + fixed2(Facts.residentKb / 1024.0) + " MB, User " +
           fixed2(Facts.userSeconds) + ", Kernel " + fixed2(Facts.kernelSeconds) + ", GUI 0/0";
}

// Both values are fetched once per process. Log file names pass false, so they use the bare host
// name.
std::string ComputerName(bool WithSession) {
    static const std::string s_host = pelta::hostName();
    static const std::string s_session = pelta::remoteSessionId();
    if (WithSession && !s_session.empty()) return s_host + ":" + s_session;
    return s_host;
}

std::string FormatLocation(const std::string& Object, const std::string& Procedure, int32_t Line) {
    std::string r = "[" + ComputerName() + "] " + kLibName + "." + Object;
    if (!Procedure.empty()) r += "." + Procedure;
    if (Line != 0) r += "(" + std::to_string(Line) + ")";
    return r;
}

bool DebugEnabled() {
    return debugSwitch();
}

void ReloadDebugSwitch() {
    debugSwitch() = readDebugSwitch();
}

// The file is opened and closed on each call and appended in binary, so the text is written as
// given. If the file cannot be opened, the text is silently dropped.
void DebugOutput(const std::string& Text) {
    if (!DebugEnabled()) return;
    try {
        const char* target = std::getenv("PELTA_DEBUG_OUTPUT");
        if (target && *target) {
            if (FILE* f = std::fopen(target, "ab")) {
                std::fwrite(Text.data(), 1, Text.size(), f);
                std::fclose(f);
            }
        } else {
            std::fwrite(Text.data(), 1, Text.size(), stderr);
            std::fflush(stderr);
        }
    } catch (...) {
    }
}

// A hook that throws counts as answer 0, the same as having no host.
int32_t OfferErrorHook(const ErrorInfo& Error, const std::string& Location) {
    try {
        if (auto host = HostApplication())
            return host->ErrorHook(Error.Number, Error.Source, Error.Description, Location);
    } catch (...) {
    }
    return 0;
}

// Filesystem errors are collected in `ec` and ignored. The PELTA_LOG_FOLDER folder is returned
// even if it could not be created, and weakly_canonical resolves the ".." parts.
std::string LogFolder() {
    try {
        if (const char* env = std::getenv("PELTA_LOG_FOLDER"); env && *env) {
            std::error_code ec;
            fs::create_directories(env, ec);
            return env;
        }
        std::error_code ec;
        std::string lib = libraryPath();
        if (!lib.empty()) {
            fs::path dir = fs::absolute(fs::path(lib), ec).parent_path();
            for (const fs::path& candidate : {dir / ".." / "Logs", dir / ".." / ".." / "Logs"}) {
                if (fs::is_directory(candidate, ec)) return fs::weakly_canonical(candidate, ec);
            }
            fs::path own = dir / "Logs";
            fs::create_directories(own, ec);
            if (fs::is_directory(own, ec)) return own;
        }
        fs::path temp = fs::temp_directory_path(ec) / "PeltaLogs";
        fs::create_directories(temp, ec);
        return temp;
    } catch (...) {
        // Reached only if something throws past the error_code overloads.
        return "/tmp";
    }
}

// One file per host per local calendar day, with the host's log name inserted when it is given.
std::string LogFileName(const std::string& HostLogName) {
    std::string name = "Errors_" + ComputerName(false) + "_";
    if (!HostLogName.empty()) name += HostLogName + "_";
    return name + formatTm(localNow().tm, "%Y_%m_%d") + ".log";
}

// Unexpected skips the host logger. A logger whose Open fails also falls back to fopen in append
// mode.
LogFileHandle LogFileOpen(const std::string& FileName, bool Unexpected) {
    LogFileHandle h;
    try {
        if (!Unexpected) {
            if (auto host = HostApplication()) {
                if (auto logger = host->Logger()) {
                    if (logger->Open(FileName)) h.Logger = logger;
                }
            }
        }
        if (!h.Logger) h.File = std::fopen(FileName.c_str(), "ab");
        // The length is checked after opening, so the header is written only to a new or empty
        // file and never repeated.
        if (h && LogFileLOF(h) == 0) {
            LogFilePrint(h, "Logging started on " + formatTm(localNow().tm, "%Y.%m.%d %H:%M:%S"));
            LogFilePrint(h, buildLine());
            LogFilePrint(h, SystemFactsLine(pelta::readSystemFacts()));
        }
    } catch (...) {
    }
    return h;
}

// On the file path a newline is added after each text, while the logger path leaves line endings
// to the logger.
void LogFilePrint(LogFileHandle& File, const std::string& Text) {
    try {
        if (File.Logger) {
            File.Logger->Print(Text);
        } else if (File.File) {
            auto* f = static_cast<FILE*>(File.File);
            std::fwrite(Text.data(), 1, Text.size(), f);
            std::fputc('\n', f);
        }
    } catch (...) {
    }
}

// Flushes first so that buffered writes count, then measures by seeking to the end. In append mode
// later writes go to the end anyway. Any failure gives 0.
int64_t LogFileLOF(LogFileHandle& File) {
    try {
        if (File.Logger) return File.Logger->Length();
        if (File.File) {
            auto* f = static_cast<FILE*>(File.File);
            std::fflush(f);
            long pos = std::ftell(f);
            if (std::fseek(f, 0, SEEK_END) == 0) pos = std::ftell(f);
            return pos < 0 ? 0 : pos;
        }
    } catch (...) {
    }
    return 0;
}

// Both members are cleared even if closing throws, so a second close does nothing.
void LogFileClose(LogFileHandle& File) {
    try {
        if (File.Logger) File.Logger->Close();
        if (File.File) std::fclose(static_cast<FILE*>(File.File));
    } catch (...) {
    }
    File.Logger.reset();
    File.File = nullptr;
}

void LogError(int32_t Number, const std::string& Description, const std::string& Location,
              const std::string& Source, const std::string& StackText, bool Unexpected) {
    try {
        const std::string prefix = std::to_string(threadNumber()) + " " + secondsSinceLoad();
        // Number 0 is a diagnostic line: it goes to the debugger only, with no "Error:" word and
        // no file.
        if (Number == 0) {
            DebugOutput(prefix + ": " + Description + " [" + Location + "]\n");
            return;
        }
        std::string callStack = Location;
        if (!Source.empty()) callStack += "\n" + Source;
        DebugOutput(prefix + ": Error: " + Description + " [" + Location + "]\n");
        // Checked after the debugger line, so a repeated error still reaches the debugger but is
        // not written to the file twice.
        if (loggedBefore(Description)) return;
        if (Description.find(kUnexpectedMarker) != std::string::npos) Unexpected = true;

        std::string stack = StackText;
        if (stack.empty()) {
            try {
                pelta::ObjectRef walker = pelta::createObject(kStackWalkProgID);
                stack = C2Str(pelta::callByName(walker.get(), "GetCallStack"));
            } catch (...) {
                stack.clear();
            }
        }

        std::string hostLogName;
        try {
            if (auto host = HostApplication()) hostLogName = host->LogName();
        } catch (...) {
        }
        const std::string file = (fs::path(LogFolder()) / LogFileName(hostLogName)).string();

        LocalNow now = localNow();
        // The milliseconds as the last four characters of the timer, "0.000".
        char ms[8];
        std::snprintf(ms, sizeof ms, ".%03d", now.ms);
        // The result looks like "= <date> <time>.437 <pid> 0x1A2B " followed by 53 '=' characters.
        const std::string separator =
            "= " + formatTm(now.tm, "%Y.%m.%d %H:%M:%S") + ms + " " + std::to_string(getpid()) +
            " 0x" + hex(static_cast<int32_t>(threadNumber())) + " " + std::string(53, '=');

        LogFileHandle h = LogFileOpen(file, Unexpected);
        if (!h) return;
        LogFilePrint(h, "");
        LogFilePrint(h, separator);
        LogFilePrint(h, "");
        // For example, Number -1 prints "&HFFFFFFFF".
        LogFilePrint(h, "Error:\t\t&H" + hex(Number));
        LogFilePrint(h, "Description:\t" + indentLines(Description));
        LogFilePrint(h, "Call stack:\t" + indentLines(callStack));
        if (!isBlank(stack)) LogFilePrint(h, "PDB call stack:\t" + indentLines(stack));
        LogFileClose(h);
    } catch (...) {
    }
}

ShownError ComposeShownError(const ErrorInfo& Error, const std::string& Location) {
    // "Pelta: " is seven characters, so "Pelta: Text" shows just "Text" with no details.
    if (startsWith(Error.Description, "Pelta: ")) return {Error.Description.substr(7), {}};
    return {Error.Description,
            "Call stack:\n" + Location + "\n" + Error.Source + "\n0x" + hex(Error.Number)};
}

// An explicit error also replaces the thread's saved error. Otherwise the slot is left as it is.
void PrintError(const std::string& Procedure, const std::string& Object, const ErrorInfo* Error) {
    try {
        ErrorInfo e = resolve(Error);
        if (Error) PopError(*Error);
        LogError(e.Number, e.Description, FormatLocation(Object, Procedure, e.Line), e.Source);
    } catch (...) {
    }
}

// Logging failures are swallowed, and the throw sits outside the try, so this always raises. If
// resolving itself failed, a default error is raised.
void RaiseError(const std::string& Procedure, const std::string& Object, const ErrorInfo* Error) {
    ErrorInfo e;
    std::string location;
    try {
        e = resolve(Error);
        location = FormatLocation(Object, Procedure, e.Line);
        LogError(e.Number, e.Description, location, e.Source);
    } catch (...) {
    }
    throw pelta::Error(e.Number, e.Source, e.Description, e.Line).withLocation(location);
}

// Logs before showing. Without framework services nothing is shown and 0 is returned.
int32_t ShowError(const std::string& Procedure, const std::string& Object,
                  const std::string& Caption, const ErrorInfo* Error) {
    try {
        ErrorInfo e = resolve(Error);
        const std::string location = FormatLocation(Object, Procedure, e.Line);
        LogError(e.Number, e.Description, location, e.Source);
        auto services = FrameworkServices();
        if (!services) return 0;
        ShownError shown = ComposeShownError(e, location);
        int32_t pointer = services->MousePointer();
        // The pointer is reset for the box and restored afterwards. The inner try ensures it is
        // restored even if MsgBox throws.
        services->SetMousePointer(0);
        int32_t answer = 0;
        try {
            answer = services->MsgBox(shown.Message, vbCritical | vbAbortRetryIgnore, Caption,
                                      shown.Details);
        } catch (...) {
        }
        services->SetMousePointer(pointer);
        return answer;
    } catch (...) {
        return 0;
    }
}

// Each entry is "ID|HH:MM:SS|&H<address>|" + kLibName + ".Class". A new ID is issued only while ID
// is 0. A rejected entry, from registering twice or a key collision, is reported on the debugger
// channel.
void DebugInstanceInit(const std::string& ClassName, int32_t& ID, const void* Address) {
    try {
        pelta::Ref<IDebugConsole> console;
        try {
            if (auto host = HostApplication()) console = host->DebugConsole();
        } catch (...) {
        }
        auto& local = localRegister();
        const bool twice = ID != 0;
        // Pre-incremented, so local IDs start at 1 and 0 keeps meaning "not registered".
        if (!twice) ID = console ? console->NextInstanceID() : ++local.next;
        char address[32];
        std::snprintf(address, sizeof address, "%llX",
                      static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(Address)));
        const std::string key = std::to_string(ID);
        const std::string entry = key + "|" + formatTm(localNow().tm, "%H:%M:%S") + "|&H" +
                                  address + "|" + kLibName + "." + ClassName;
        bool added =
            console ? console->AddInstance(key, entry) : local.entries.emplace(key, entry).second;
        if (!added)
            DebugOutput(std::string(kLibName) + "." + ClassName + " " + key +
                        " Init (This should not happen)\n");
        if (console) console->RefreshConsole();
    } catch (...) {
    }
}

// ID is reset to 0 in every non-throwing path, so a later Init issues a fresh one. With an empty
// register only a diagnostic line is written.
void DebugInstanceTerm(const std::string& ClassName, int32_t& ID) {
    try {
        pelta::Ref<IDebugConsole> console;
        try {
            if (auto host = HostApplication()) console = host->DebugConsole();
        } catch (...) {
        }
        auto& local = localRegister();
        const int32_t count =
            console ? console->InstanceCount() : static_cast<int32_t>(local.entries.size());
        if (count == 0) {
            DebugOutput("DebugIDs collection is empty\n");
        } else {
            const std::string key = std::to_string(ID);
            if (console) {
                console->RemoveInstance(key);
                console->RefreshConsole();
            } else {
                local.entries.erase(key);
            }
        }
        ID = 0;
    } catch (...) {
    }
}

// Counts only the local map and ignores any host console.
int32_t LocalInstanceCount() {
    return static_cast<int32_t>(localRegister().entries.size());
}

}  // namespace mdErrorHandling

// With no explicit error, the current one is saved first. When the hook answers kErrorHookRetry
// nothing is logged, and the answer is returned either way.
int32_t PrintError(const std::string& Procedure, const std::string& Object,
                   const ErrorInfo* Error) {
    ErrorInfo e = Error ? *Error : mdErrorHandling::PushError();
    int32_t answer = mdErrorHandling::OfferErrorHook(
        e, mdErrorHandling::FormatLocation(Object, Procedure, e.Line));
    if (answer != kErrorHookRetry) mdErrorHandling::PrintError(Procedure, Object, &e);
    return answer;
}

// Returns only for kErrorHookRetry. Otherwise the inner RaiseError always throws, so control never
// reaches the end.
int32_t RaiseError(const std::string& Procedure, const std::string& Object,
                   const ErrorInfo* Error) {
    ErrorInfo e = Error ? *Error : mdErrorHandling::PushError();
    int32_t answer = mdErrorHandling::OfferErrorHook(
        e, mdErrorHandling::FormatLocation(Object, Procedure, e.Line));
    if (answer == kErrorHookRetry) return answer;
    mdErrorHandling::RaiseError(Procedure, Object, &e);
}

// Returns the message box button, or 0 when there is none.
int32_t ShowError(const std::string& Procedure, const std::string& Object,
                  const std::string& Caption, const ErrorInfo* Error) {
    return mdErrorHandling::ShowError(Procedure, Object, Caption, Error);
}

}  // namespace PeltaNom15
