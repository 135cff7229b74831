// The host's log files.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

#include "library/contracts/Framework.h"

namespace pelta::fw {

// Writes the host's log files: each Open appends to the named file.
class HostLogger : public PeltaNom15::IHostLogger {
public:
    bool Open(const std::string& FileName) override;
    void Print(const std::string& Line) override;
    int64_t Length() override;  // bytes in the open file; 0 when none is open
    void Close() override;

    const std::string& fileName() const noexcept { return fileName_; }

private:
    std::string fileName_;
    std::ofstream out_;
};

}  // namespace pelta::fw
