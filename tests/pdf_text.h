// Reads a PDF back as a person would see it: the text of a page (or of all)
// and the count of pages, through poppler's pdftotext and pdfinfo.
#pragma once

#include <cstdio>
#include <string>

namespace pdftest {

inline std::string run(const std::string& command) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    ::pclose(p);
    return out;
}

// Page 0: every page. The text in the order it was drawn, words apart by
// one space (-raw).
inline std::string text(const std::string& pdf, int page = 0) {
    std::string range =
        page > 0 ? " -f " + std::to_string(page) + " -l " + std::to_string(page) : "";
    return run("pdftotext -raw" + range + " '" + pdf + "' - 2>/dev/null");
}

inline int pages(const std::string& pdf) {
    std::string info = run("pdfinfo '" + pdf + "' 2>/dev/null");
    auto at = info.find("Pages:");
    if (at == std::string::npos) return -1;
    return std::stoi(info.substr(at + 6));
}

// How many times `what` occurs in `text`.
inline int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + what.size()))
        ++n;
    return n;
}

}  // namespace pdftest
