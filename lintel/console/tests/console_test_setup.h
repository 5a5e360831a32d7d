// Shared set-up of the sysop console tests: a remote caller on the in-memory line, the sysop
// on the in-memory keyboard and screen, a fake clock that each wait moves on, and a scratch
// directory for node and input files.
#pragma once
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

#include "lintel/console/input_file.h"
#include "lintel/support/tests/scratch_dir.h"
#include "lintel/console/node_status.h"
#include "lintel/console/status_line.h"
#include "lintel/console/sysop_keys.h"
#include "lintel/control/kit_reset.h"
#include "lintel/control/caller_record.h"
#include "lintel/control/debug_log.h"
#include "lintel/control/pcboard_layout.h"
#include "lintel/control/time_limits.h"
#include "lintel/serial/com_driver.h"
#include "lintel/support/byte_fields.h"
#include "lintel/support/give_up_time.h"
#include "lintel/support/heap_text.h"
#include "lintel/terminal/colors.h"
#include "lintel/terminal/line_input.h"
#include "lintel/terminal/local_console.h"
#include "lintel/terminal/macros.h"
#include "lintel/terminal/output.h"
#include "platform/host_clock.h"
#include "platform/host_console.h"
#include "platform/host_env.h"
#include "platform/host_line.h"
#include "platform/host_shell.h"
#include "platform/host_stdio.h"
#include "platform/host_wait.h"
#include "tests/support/pcboard_sys_offsets.h"

namespace console_test {

using ::count_of;
using ::scratch_dir;

// Runs on every wait of the door before the clock moves on (tests type late keys here).
inline void (*on_wait)() = nullptr;

inline bool fake_wait(int timeout_ms) {
    if (on_wait) on_wait();
    host_clock_advance(timeout_ms > 0 ? timeout_ms : 1);
    return false;
}

inline host_date_time moment(int hour, int minute, int second = 0) {
    host_date_time t;
    t.year = 2026;
    t.month = 12;
    t.day = 22;
    t.hour = hour;
    t.minute = minute;
    t.second = second;
    return t;
}

// A remote caller who logged on at 10:00 with 1000 minutes, graphics off, display on.
inline void start_call(const host_date_time& now = moment(10, 0)) {
    reset_kit_records();
    host_door_stdio_use_fake();
    host_line_use_fake();
    host_clock_use_fake(now);
    host_wait.wait_for_input = fake_wait;
    on_wait = nullptr;

    caller.local_login = false;
    caller.com_port = 1;
    caller.bios_method = true;
    caller.program_name = "RZ 1.9";
    std::memset(caller.pcboard_sys, ' ', pcboard_sys_size);
    put_chars(caller.pcboard_sys, sys_display_switch, 2, "-1");
    put_chars(caller.pcboard_sys, sys_printer_switch, 2, " 0");
    put_chars(caller.pcboard_sys, sys_page_bell, 2, " 0");
    put_chars(caller.pcboard_sys, sys_caller_alarm, 2, " 0");
    put_chars(caller.pcboard_sys, sys_error_corrected, 2, " 0");
    put_u16(caller.pcboard_sys, test_sys::logon_minute, 600);
    put_u16(caller.pcboard_sys, test_sys::time_allowed, 1000);
    put_u16(caller.pcboard_sys, test_sys::time_adjustment, 0);
    put_u16(caller.pcboard_sys, test_sys::conference_add_time, 0);
    put_u16(caller.pcboard_sys, test_sys::credit_minutes, 0);
    put_chars(caller.pcboard_sys, sys_logon_time, 5, "10:00");
    std::memset(caller.user_record, ' ', 200);
    std::memset(caller.user_record + 200, 0, user_record_size - 200);
    com_open();
    caller_window(text_rows);
    line_counter = 1;
}

inline void caller_types(std::string_view bytes) { fake_line.to_door.append(bytes); }
inline std::string sent() { return fake_line.from_door; }
inline void sysop_types(std::string_view bytes) { host_console_feed_keys(bytes); }
inline std::string row(int n) { return std::string(local_row_text(n).view()); }

// Text padded with blanks (or cut) to width.
inline std::string padded(std::string text, size_t width) {
    text.resize(width, ' ');
    return text;
}

}  // namespace console_test
