// pelta-xls-reader FILE: writes the first sheet of the .xls workbook FILE to
// its standard output in the sheet's byte form. Exit 0 when read; 2 with the
// reason on standard error when refused. It limits its own memory and time,
// so that a hostile file costs little.
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

#include "framework/workbook/sheet_bytes.h"
#include "platform/automation/error.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: pelta-xls-reader FILE\n", stderr);
        return 64;
    }
#if !defined(__SANITIZE_ADDRESS__)
    // (A sanitized build maps terabytes of shadow memory and would not start.)
    rlimit memory{size_t{4} << 30, size_t{4} << 30};
    setrlimit(RLIMIT_AS, &memory);
#endif
    rlimit cpu{120, 120};
    setrlimit(RLIMIT_CPU, &cpu);
    try {
        pelta::Bytes bytes = pelta::workbook::encodeSheet(pelta::workbook::readXlsFile(argv[1]));
        size_t written = 0;
        while (written < bytes.size()) {
            ssize_t n = ::write(STDOUT_FILENO, bytes.data() + written, bytes.size() - written);
            if (n <= 0) return 1;
            written += static_cast<size_t>(n);
        }
        return 0;
    } catch (const pelta::Error& e) {
        std::fputs(e.description().c_str(), stderr);
        return 2;
    } catch (const std::exception&) {
        return 1;
    }
}
