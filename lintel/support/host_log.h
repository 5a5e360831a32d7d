// Copies of the door's reports on standard error, where BBS hosts log what a door writes:
// one line each, "PROGRAM[NODE]: text", only when standard error leads somewhere of its own.
#pragma once
#include <string_view>

#include "lintel/support/counted_string.h"

// The program's name in the prefix; the door's main sets it before the kit starts.
extern cstr<16> host_log_program;

void reset_host_log();
// The line for the host's log: prefix, then the text without its leading and trailing
// blanks, control codes as blanks (a caller's name may hold escape sequences).
cstr<255> host_log_text(std::string_view text);
// Writes the line for the text on standard error, as UTF-8 converted from code page 437, so
// that the host's log stays valid UTF-8 whatever a name holds.
void host_log_write(std::string_view text);
// host_log_write when standard error is neither the caller's line nor the console's terminal.
void host_log_line(std::string_view text);
