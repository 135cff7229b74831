// The error module: handlers, the call stack in the source, the message
// shown, the log file with its name, header and entries, the debugger
// channel, the error hook and the instance register.
#include <gtest/gtest.h>

#include <regex>
#include <stdexcept>

#include "library/frame/mdErrorHandling.h"
#include "platform/automation/error.h"
#include "platform/automation/stackwalk.h"
#include "tests/library/frame_support.h"

using namespace PeltaNom15;
using frametest::lines;
using frametest::ScratchFolder;
namespace eh = PeltaNom15::mdErrorHandling;

namespace {

// Builds the expected location text the same way the library does, so expected call stacks need no
// knowledge of the computer name.
std::string loc(const std::string& object, const std::string& procedure) {
    return eh::FormatLocation(object, procedure);
}

// The innermost level starts the chain: a division-by-zero error whose source is "origin" is
// caught and raised again through RaiseError, which adds this procedure's location.
void innermost() {
    try {
        pelta::raise(pelta::errc::DivisionByZero, {}, "origin");
    } catch (...) {
        RaiseError("pvInner", "modTest");
    }
}
// The middle level catches whatever the innermost level raised and raises it again, adding one
// more location in front.
void middle() {
    try {
        innermost();
    } catch (...) {
        RaiseError("pvMiddle", "modTest");
    }
}
// The outer level re-raises in the same way under another module, so three locations sit above
// "origin".
void outermost() {
    try {
        middle();
    } catch (...) {
        RaiseError("pvOuter", "ctxRatios");
    }
}

// The number and description of the first raise must reach the top unchanged. The source must hold
// one line per level, outermost first, with the first raise's own source last.
TEST(ErrorHandling, ThreeNestedRaisesGiveThreeLocationsOutermostFirst) {
    // Debugger output is off, so only the log file records the raises.
    ScratchFolder scratch(false);
    try {
        outermost();
        // This is reached only if outermost returns normally, which would mean some level
        // swallowed the error instead of raising it.
        FAIL() << "no error reached the caller";
    } catch (const pelta::Error& e) {
        EXPECT_EQ(e.number(), pelta::errc::DivisionByZero);
        EXPECT_EQ(e.description(), "Division by zero");
        EXPECT_EQ(lines(e.source()),
                  (std::vector<std::string>{loc("ctxRatios", "pvOuter"), loc("modTest", "pvMiddle"),
                                            loc("modTest", "pvInner"), "origin"}));
    }
    // Every level logged the error on its way out.
    const std::string log = scratch.logText();
    // Each log entry begins with a separator line starting with "= ", so counting those lines
    // counts entries. Three RaiseError calls must give three entries.
    size_t entries = 0;
    for (auto& l : lines(log))
        entries += l.rfind("= ", 0) == 0;
    EXPECT_EQ(entries, 3u);
}

// A location is "[computer] PeltaNom15.object". The procedure is added after a dot when one is
// given, and the line number in parentheses when one is given.
TEST(ErrorHandling, LocationNamesComputerLibraryObjectProcedureAndLine) {
    const std::string pc = eh::ComputerName();
    EXPECT_EQ(eh::FormatLocation("cFormDispatcher", "IZonFormDispatcher_GetForm"),
              "[" + pc + "] PeltaNom15.cFormDispatcher.IZonFormDispatcher_GetForm");
    EXPECT_EQ(eh::FormatLocation("ctxRatios"), "[" + pc + "] PeltaNom15.ctxRatios");
    EXPECT_EQ(eh::FormatLocation("ctxRatios", "pvInit", 12),
              "[" + pc + "] PeltaNom15.ctxRatios.pvInit(12)");
    // The short computer name is never empty and is a prefix of the default one, so the default
    // form only adds to it.
    EXPECT_FALSE(eh::ComputerName(false).empty());
    EXPECT_EQ(pc.rfind(eh::ComputerName(false), 0), 0u);
}

// PrintError logs the current exception and returns 0 instead of raising, so code after the catch
// goes on.
TEST(ErrorHandling, PrintErrorLogsAndGoesOn) {
    ScratchFolder scratch(false);
    try {
        throw std::out_of_range("index 7");
    } catch (...) {
        EXPECT_EQ(PrintError("m_oForm_Fetch", "ctxRatios"), 0);
    }
    const std::string log = scratch.logText();
    // A std::out_of_range is logged with number 9, written in hex after "&H", and with its what()
    // text as the description.
    EXPECT_NE(log.find("Error:\t\t&H9\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Description:\tindex 7\n"), std::string::npos);
    EXPECT_NE(log.find("Call stack:\t" + loc("ctxRatios", "m_oForm_Fetch")), std::string::npos);
}

// The error saved by PushError before the clean-up is handed to RaiseError. An error raised and
// swallowed during clean-up therefore does not replace the one reported.
TEST(ErrorHandling, SavedErrorSurvivesCleanUpThatTrapsItsOwnErrors) {
    ScratchFolder scratch(false);
    try {
        try {
            pelta::raise(pelta::errc::TypeMismatch, {}, "first");
        } catch (...) {
            const ErrorInfo saved = eh::PushError();
            try {
                pelta::raise(pelta::errc::Overflow, {}, "clean-up");
            } catch (...) {
            }
            RaiseError("pvSave", "frmItemsDetails", &saved);
        }
    } catch (const pelta::Error& e) {
        // The number and the innermost source come from the saved type mismatch, not from the
        // later overflow.
        EXPECT_EQ(e.number(), pelta::errc::TypeMismatch);
        EXPECT_EQ(lines(e.source()).back(), "first");
    }
}

// ErrorFromException is given the exception pointer from inside the catch. If the thrower does not
// throw, the lambda returns an empty ErrorInfo.
TEST(ErrorHandling, ExceptionsMapToNumbers) {
    auto of = [](auto thrower) {
        try {
            thrower();
        } catch (...) {
            return eh::ErrorFromException(std::current_exception());
        }
        return ErrorInfo{};
    };
    // A pelta::Error keeps its own line number.
    EXPECT_EQ(of([] { throw pelta::Error(424, "src", "Object required", 3); }).Line, 3);
    // Standard exceptions map by type: bad_alloc gives OutOfMemory and invalid_argument gives
    // InvalidProcedureCall. A runtime_error keeps its what() text as the description.
    EXPECT_EQ(of([] { throw std::bad_alloc(); }).Number, pelta::errc::OutOfMemory);
    EXPECT_EQ(of([] { throw std::invalid_argument("x"); }).Number,
              pelta::errc::InvalidProcedureCall);
    EXPECT_EQ(of([] { throw std::runtime_error("disk"); }).Description, "disk");
    // Anything else is marked unexpected.
    EXPECT_NE(of([] { throw 42; }).Description.find("Непредвидено изключение:"), std::string::npos);
}

// A description starting with "Pelta: " is shown with that prefix removed and with no details.
TEST(ErrorHandling, ShownMessageOfAPeltaTextHasNoDetails) {
    ErrorInfo e{5, "src", "Pelta: Периодът е заключен.", 0};
    auto shown = eh::ComposeShownError(e, "[PC7] PeltaNom15.ctxLocks.pvSave");
    EXPECT_EQ(shown.Message, "Периодът е заключен.");
    EXPECT_TRUE(shown.Details.empty());

    // The cast is needed because the value is above INT32_MAX. An error without the prefix is
    // shown as given, and its details list the given location, the error's source and the number
    // in unsigned hex.
    ErrorInfo raw{static_cast<int32_t>(0x80004005), "inner", "Unspecified error", 0};
    shown = eh::ComposeShownError(raw, "[PC7] PeltaNom15.ctxLocks.pvSave");
    EXPECT_EQ(shown.Message, "Unspecified error");
    EXPECT_EQ(shown.Details, "Call stack:\n[PC7] PeltaNom15.ctxLocks.pvSave\ninner\n0x80004005");
}

// With no framework installed there is nothing to show a box, so ShowError only writes the log and
// returns 0.
TEST(ErrorHandling, ShowErrorWithoutFrameworkOnlyLogs) {
    ScratchFolder scratch(false);
    try {
        pelta::raise(pelta::errc::Fail, "Pelta: Няма връзка.");
    } catch (...) {
        EXPECT_EQ(ShowError("BeforeExecute", "ctxRatios", "Курсове"), 0);
    }
    EXPECT_EQ(scratch.logFiles().size(), 1u);
}

// With a host installed, ShowError shows exactly one box and returns the host's scripted answer.
// The box has the text with its prefix stripped, the given caption and empty details.
TEST(ErrorHandling, ShowErrorAsksTheFrameworkAndRestoresThePointer) {
    ScratchFolder scratch(false);
    frametest::HostInstall host;
    // This is the answer the host gives to the first box.
    host->answers = {vbRetry};
    try {
        pelta::raise(pelta::errc::Fail, "Pelta: Няма връзка.");
    } catch (...) {
        EXPECT_EQ(ShowError("BeforeExecute", "ctxRatios", "Курсове"), vbRetry);
    }
    ASSERT_EQ(host->boxes.size(), 1u);
    EXPECT_EQ(host->boxes[0].Text, "Няма връзка.");
    EXPECT_EQ(host->boxes[0].Style, 18);
    EXPECT_EQ(host->boxes[0].Caption, "Курсове");
    EXPECT_EQ(host->boxes[0].Details, "");
    // The host's pointer starts at 11. The history shows ShowError set it to 0 while the box was
    // up and then put 11 back.
    EXPECT_EQ(host->pointerHistory, (std::vector<int32_t>{0, 11}));
}

// When the host's error hook answers kErrorHookRetry, PrintError and RaiseError both return that
// answer and write no log, and RaiseError does not throw. The hook receives each call's location
// in order.
TEST(ErrorHandling, ErrorHookAnswerRetryMeansNeitherLogNorRaise) {
    ScratchFolder scratch(false);
    frametest::HostInstall host;
    host->hookAnswer = kErrorHookRetry;
    try {
        pelta::raise(5, {});
    } catch (...) {
        EXPECT_EQ(PrintError("pvA", "modTest"), kErrorHookRetry);
        EXPECT_EQ(RaiseError("pvB", "modTest"), kErrorHookRetry);  // did not raise
    }
    EXPECT_EQ(host->hooked,
              (std::vector<std::string>{loc("modTest", "pvA"), loc("modTest", "pvB")}));
    EXPECT_TRUE(scratch.logFiles().empty());
}

// SystemFactsLine joins the facts with ", ". Memory is shown in GB and resident memory in MB, each
// with two decimals, then user and kernel seconds with two decimals, and a fixed GUI field.
TEST(ErrorHandling, SystemFactsMakeOneHeaderLine) {
    pelta::SystemFacts f;
    f.os = "Debian GNU/Linux 12 (bookworm) 6.1.0";
    f.processor = "Intel X";
    f.memoryKb = 16307200;  // 15.552 GB
    f.machine = "Dell Inc. OptiPlex 7010";
    f.residentKb = 12595;  // 12.2998 MB
    f.userSeconds = 1.5;
    f.kernelSeconds = 0.25;
    // Worked example: 16307200 KB divided by 1024 twice is 15.552, shown as 15.55. 12595 KB
    // divided by 1024 is 12.2998, rounded to 12.30.
    EXPECT_EQ(eh::SystemFactsLine(f),
              "Debian GNU/Linux 12 (bookworm) 6.1.0, Intel X, 15.55 GB, Dell Inc. OptiPlex 7010, "
              "Mem 12.30 MB, User 1.50, Kernel 0.25, GUI 0/0");
    // Default facts still produce every separator and unit, with empty text fields and zero
    // numbers.
    EXPECT_EQ(eh::SystemFactsLine(pelta::SystemFacts{}),
              ", , 0.00 GB, , Mem 0.00 MB, User 0.00, Kernel 0.00, GUI 0/0");
}

// On a new file, LogError writes three header lines, then a blank line, the separator, another
// blank line and the entry. A multi-line description, call stack or native stack continues on
// lines indented with two tabs.
TEST(ErrorHandling, LogEntryLayoutAndHeaderReadBack) {
    ScratchFolder scratch(false);
    eh::LogError(0x1234, "First line\nsecond line", loc("ctxRatios", "pvInit"),
                 "inner\nfirst raise", "frame one\nframe two");
    const auto l = lines(scratch.logText());
    ASSERT_GE(l.size(), 13u);
    // Header of a new file.
    EXPECT_EQ(l[0].rfind("Logging started on ", 0), 0u);
    EXPECT_NE(l[1].find(" Build "), std::string::npos);
    EXPECT_NE(l[1].find('('), std::string::npos);
    // The third header line is the facts line of the running machine, so it starts with that
    // machine's OS text.
    EXPECT_EQ(l[2].rfind(pelta::readSystemFacts().os + ", ", 0), 0u) << l[2];
    EXPECT_NE(l[2].find(" GB"), std::string::npos);
    EXPECT_NE(l[2].find(", GUI "), std::string::npos);
    // The entry.
    EXPECT_EQ(l[3], "");
    // The separator holds the date and time to the millisecond, a decimal number, a hex number and
    // 53 equals signs.
    EXPECT_TRUE(std::regex_match(
        l[4],
        std::regex(R"(= \d{4}\.\d{2}\.\d{2} \d{2}:\d{2}:\d{2}\.\d{3} \d+ 0x[0-9A-F]+ ={53})")))
        << l[4];
    EXPECT_EQ(l[5], "");
    EXPECT_EQ(l[6], "Error:\t\t&H1234");
    EXPECT_EQ(l[7], "Description:\tFirst line");
    EXPECT_EQ(l[8], "\t\tsecond line");
    EXPECT_EQ(l[9], "Call stack:\t" + loc("ctxRatios", "pvInit"));
    EXPECT_EQ(l[10], "\t\tinner");
    EXPECT_EQ(l[11], "\t\tfirst raise");
    EXPECT_EQ(l[12], "PDB call stack:\tframe one");
    EXPECT_EQ(l[13], "\t\tframe two");
}

// The number is printed as its unsigned 32-bit pattern, so a negative int32_t appears as
// &H80040154 with no minus sign.
TEST(ErrorHandling, NegativeNumbersAreWrittenAsUnsignedHex) {
    ScratchFolder scratch(false);
    eh::LogError(static_cast<int32_t>(0x80040154), "Class not registered", loc("m", "p"), {}, "-");
    EXPECT_NE(scratch.logText().find("Error:\t\t&H80040154\n"), std::string::npos);
}

// Two entries on the same day share one file and one header. Each entry has its own separator with
// the error line two lines below it, and a blank line comes just before the second separator.
TEST(ErrorHandling, TwoErrorsOnOneDayGoToOneFileEachWithItsSeparator) {
    ScratchFolder scratch(false);
    eh::LogError(5, "one", loc("m", "p"), {}, "-");
    eh::LogError(6, "two", loc("m", "p"), {}, "-");
    const auto l = lines(scratch.logText());
    std::vector<size_t> separators;
    size_t headers = 0;
    for (size_t i = 0; i < l.size(); ++i) {
        if (l[i].rfind("= ", 0) == 0) separators.push_back(i);
        headers += l[i].rfind("Logging started on ", 0) == 0;
    }
    ASSERT_EQ(separators.size(), 2u);
    EXPECT_EQ(headers, 1u);
    EXPECT_EQ(l[separators[0] + 2], "Error:\t\t&H5");
    EXPECT_EQ(l[separators[1] + 2], "Error:\t\t&H6");
    EXPECT_EQ(l[separators[1] - 1], "");
}

// The file name is "Errors_", the short computer name, "_" plus the host log name when one is
// given, then the year, month and day joined by underscores, and ".log".
TEST(ErrorHandling, FileNameWithAndWithoutTheHostLogName) {
    const std::string pc = eh::ComputerName(false);
    std::regex plain("Errors_" + pc + R"(_\d{4}_\d{2}_\d{2}\.log)");
    EXPECT_TRUE(std::regex_match(eh::LogFileName(""), plain)) << eh::LogFileName("");
    std::regex named("Errors_" + pc + R"(_Trade_\d{4}_\d{2}_\d{2}\.log)");
    EXPECT_TRUE(std::regex_match(eh::LogFileName("Trade"), named)) << eh::LogFileName("Trade");
}

// A host that offers a logger gets the file name, which contains the host log name. Every line,
// starting with the header, goes through the host's Print, and the local log folder stays empty.
TEST(ErrorHandling, HostLogNameAndLoggerAreUsed) {
    ScratchFolder scratch(false);
    frametest::HostInstall host;
    host->logName = "Shell";
    host->offerLogger = true;
    eh::LogError(5, "through the host", loc("m", "p"), {}, " ");  // blank: no native stack
    EXPECT_NE(host->openedFile.find("_Shell_"), std::string::npos) << host->openedFile;
    ASSERT_GE(host->printed.size(), 7u);
    EXPECT_EQ(host->printed[0].rfind("Logging started on ", 0), 0u);
    // With a blank native stack, the call stack line is the last line printed.
    EXPECT_EQ(host->printed.back(), "Call stack:\t" + loc("m", "p"));
    EXPECT_TRUE(scratch.logFiles().empty());
}

// A description starting with the unexpected-exception prefix goes to a local file even when the
// host offers a logger.
TEST(ErrorHandling, UnexpectedErrorsBypassTheHostLogger) {
    ScratchFolder scratch(false);
    frametest::HostInstall host;
    host->offerLogger = true;
    eh::LogError(5, "Непредвидено изключение: access violation", loc("m", "p"), {}, "-");
    EXPECT_TRUE(host->printed.empty());
    EXPECT_EQ(scratch.logFiles().size(), 1u);
}

// A description with a line holding only "Pelta:" is treated as already logged. No file is
// written, but the debugger output still gets the error line.
TEST(ErrorHandling, AnErrorLoggedBeforeIsNotWrittenAgain) {
    ScratchFolder scratch(true);
    eh::LogError(5, "Some failure\nPelta:\n", loc("m", "p"), {}, "-");
    EXPECT_TRUE(scratch.logFiles().empty());
    EXPECT_NE(scratch.debugText().find(": Error: Some failure"), std::string::npos);
}

// While the stack walk is registered, LogError called without a native-stack argument adds a "PDB
// call stack:" section. After unregistering it adds none, so the section appears only before the
// second entry's text.
TEST(ErrorHandling, NativeStackIsAddedWhenTheStackWalkIsRegistered) {
    ScratchFolder scratch(false);
    pelta::registerStackWalk();
    eh::LogError(5, "with stack", loc("m", "p"), {});
    pelta::unregisterStackWalk();
    eh::LogError(6, "without stack", loc("m", "p"), {});
    const std::string log = scratch.logText();
    const size_t second = log.find("without stack");
    const size_t pdb = log.find("PDB call stack:\t");
    ASSERT_NE(pdb, std::string::npos);
    EXPECT_LT(pdb, second);
    EXPECT_EQ(log.find("PDB call stack:", second), std::string::npos);
}

// The native stack is never empty and spans more than one line.
TEST(ErrorHandling, StackWalkNamesTheCallers) {
    const std::string stack = pelta::nativeCallStack();
    EXPECT_FALSE(stack.empty());
    EXPECT_NE(stack.find('\n'), std::string::npos);
}

// Debugger output stays off when the switch variable is unset or "0". In that state neither
// DebugOutput nor LogError writes to the debugger file.
TEST(DebugOutput, OffWhenTheSwitchIsUnsetOrZero) {
    ScratchFolder scratch(false);
    EXPECT_FALSE(eh::DebugEnabled());
    eh::DebugOutput("invisible\n");
    eh::LogError(5, "quiet", loc("m", "p"), {}, "-");
    ::setenv("_ZON_PELTA_DEBUG", "0", 1);
    // DebugEnabled reflects the changed variable only after ReloadDebugSwitch.
    eh::ReloadDebugSwitch();
    EXPECT_FALSE(eh::DebugEnabled());
    eh::DebugOutput("still invisible\n");
    EXPECT_EQ(scratch.debugText(), "");
}

// With the switch set to "1", DebugOutput text passes through as given. LogError adds one line:
// two numbers, a colon, "Error:", the description, and the location in brackets.
TEST(DebugOutput, OnWithANonZeroNumber) {
    ScratchFolder scratch(true);
    EXPECT_TRUE(eh::DebugEnabled());
    eh::DebugOutput("visible\n");
    eh::LogError(5, "loud", loc("ctxRatios", "pvInit"), {}, "-");
    const auto l = lines(scratch.debugText());
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[0], "visible");
    EXPECT_TRUE(std::regex_match(l[1], std::regex(R"(\d+ \d+\.\d{3}: Error: loud \[.*\])")))
        << l[1];
    EXPECT_TRUE(l[1].ends_with("[" + loc("ctxRatios", "pvInit") + "]"));
    ::setenv("_ZON_PELTA_DEBUG", "abc", 1);
    eh::ReloadDebugSwitch();
    EXPECT_FALSE(eh::DebugEnabled());
}

// An entry with number 0 and a description like this one reaches only the debugger output and
// creates no log file.
TEST(DebugOutput, DiagnosticLinesGoOnlyToTheDebugger) {
    ScratchFolder scratch(true);
    eh::LogError(0, "Using Forms.Add for PeltaNom15.frmX", loc("cFormDispatcher", "GetForm"), {});
    EXPECT_TRUE(scratch.logFiles().empty());
    EXPECT_NE(scratch.debugText().find("Using Forms.Add for PeltaNom15.frmX"), std::string::npos);
}

// DebugInstanceInit gives the id a non-zero value and raises the local count by one. A second Init
// with the id already set writes a warning and does not count again. Term clears the id and lowers
// the count.
TEST(InstanceRegister, LocalRegisterCountsAndWarnsAboutMisuse) {
    ScratchFolder scratch(true);
    // The count is compared with its starting value, so the test does not depend on instances left
    // registered earlier.
    const int32_t before = eh::LocalInstanceCount();
    int32_t id = 0;
    int dummy = 0;
    eh::DebugInstanceInit("ctxTest", id, &dummy);
    EXPECT_NE(id, 0);
    EXPECT_EQ(eh::LocalInstanceCount(), before + 1);
    eh::DebugInstanceInit("ctxTest", id, &dummy);  // registered twice
    EXPECT_NE(scratch.debugText().find("Init (This should not happen)"), std::string::npos);
    EXPECT_EQ(eh::LocalInstanceCount(), before + 1);
    eh::DebugInstanceTerm("ctxTest", id);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(eh::LocalInstanceCount(), before);
}

// When the host console holds no instances, terminating an id writes a report about the empty
// collection to the debugger output.
TEST(InstanceRegister, EmptyConsoleOnTermIsReported) {
    ScratchFolder scratch(true);
    frametest::HostInstall host;
    host->offerConsole = true;
    int32_t id = 7;
    eh::DebugInstanceTerm("ctxTest", id);
    EXPECT_NE(scratch.debugText().find("DebugIDs collection is empty"), std::string::npos);
}

// With PELTA_LOG_FOLDER unset, LogFolder returns an existing directory whose name ends in "Logs".
TEST(LogFolder, FallsBackToTheTemporaryFolderOrTheLibraryFolder) {
    ::unsetenv("PELTA_LOG_FOLDER");
    const std::string folder = eh::LogFolder();
    EXPECT_TRUE(folder.ends_with("Logs")) << folder;
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}

}  // namespace
