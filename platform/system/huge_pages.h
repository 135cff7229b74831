// The allocator's setting for a program that holds lists of a million rows:
// large blocks backed by huge pages, so that filling a few hundred megabytes
// takes hundreds of page faults instead of tens of thousands. The C library
// reads the setting only when a program starts, so the program starts itself
// again with it.
#pragma once

namespace pelta {

// To be called first thing in main, with main's arguments. Returns, doing
// nothing more, when the setting is already there, when the program was
// started again already, and when the system does not let it start again.
void startWithHugePages(char** argv);

}  // namespace pelta
