// The sysop console tests' caller: the one test world with the program's name on the status
// line and a blank USERS record, the caller's window above the two status rows.
#pragma once
#include <cstring>
#include <string>

#include "lintel/console/status_line.h"
#include "lintel/console/sysop_keys.h"
#include "lintel/support/pcboard_layout.h"
#include "lintel/terminal/colors.h"
#include "lintel/terminal/debug_log.h"
#include "lintel/terminal/input_file.h"
#include "lintel/terminal/macros.h"
#include "lintel/terminal/node_status.h"
#include "lintel/terminal/time_limits.h"
#include "platform/host_env.h"
#include "platform/host_shell.h"
#include "tests/support/kit_fixture.h"

namespace console_test {

using namespace kit_test;

// A remote caller who logged on at 10:00 with 1000 minutes, graphics off, display on, no
// security level (the status line's short layout; tests that show it set one).
inline void start_console_call(const host_date_time& now = test_day_at(10, 0)) {
    kit_test::start_call(now);
    caller.security_level = 0;
    caller.program_name = "RZ 1.9";
    std::memset(caller.user_record, ' ', 200);
    std::memset(caller.user_record + 200, 0, user_record_size - 200);
    caller_window(text_rows);
}

// Text padded with blanks (or cut) to width.
inline std::string padded(std::string text, size_t width) {
    text.resize(width, ' ');
    return text;
}

}  // namespace console_test
