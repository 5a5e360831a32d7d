// The debug log: a copy of all output (and of file-layer reports while it is open),
// named by CAPFILE or DEBUG[node].OUT, opened when LNTDEBUG is ON.
#pragma once
#include <string_view>

#include "lintel/support/kit_text_file.h"

// The log file itself; caller.debug_log_open tells whether it is open.
extern kit_text_file debug_log;

// Where file-layer reports and traces go: the local screen, or the debug log while open.
enum class report_to : unsigned char { local_screen, debug_log };
extern report_to report_target;
// One line (CR LF added) to report_target.
void report_line(std::string_view text);

void open_debug_log();
void close_debug_log();
// Append to the debug log when it is open (nothing otherwise).
void debug_log_write(std::string_view text);
void debug_log_write_line(std::string_view text);
// The log closed and forgotten, reports back on the local screen (tests).
void reset_debug_log();
