// The kit's fatal-error road: the error log $door.err, the caller and the sysop told, the
// call logged, the port closed, exit code 99. Support's fatal_error.h leads onto it.
#pragma once
#include <string_view>

// The road itself (registered as support_hooks.fatal_report); detail, when not empty, is one
// more line of the report in $door.err and on the host's log.
[[noreturn]] void fatal_report(std::string_view text, std::string_view detail);
// Forgets that a fatal error began (tests that replace the exit).
void reset_fatal_error();
// "(15 second delay) Press (Enter): " and two bells, then up to 15 s until a local key.
void delay_prompt();
