// A scripted call for the input tests: the caller on the in-memory line (BIOS method),
// the sysop on the in-memory keyboard, a fake clock that each wait moves on.
#pragma once
#include <string>
#include <string_view>

#include "lintel/console/input_file.h"
#include "lintel/console/status_line.h"
#include "lintel/control/caller_record.h"
#include "lintel/control/kit_reset.h"
#include "lintel/control/time_limits.h"
#include "lintel/serial/com_driver.h"
#include "lintel/support/byte_fields.h"
#include "lintel/support/give_up_time.h"
#include "lintel/support/heap_text.h"
#include "lintel/terminal/line_input.h"
#include "lintel/terminal/local_console.h"
#include "lintel/terminal/macros.h"
#include "lintel/terminal/output.h"
#include "platform/host_clock.h"
#include "platform/host_console.h"
#include "platform/host_env.h"
#include "platform/host_line.h"
#include "platform/host_stdio.h"
#include "platform/host_wait.h"
#include "tests/support/pcboard_sys_offsets.h"

namespace input_test {

// Called on every wait of the door, before the clock moves on; tests hook it to
// record moments or to type keys later.
inline void (*on_wait)() = nullptr;
inline int waits = 0;

inline bool fake_wait(int timeout_ms) {
    waits++;
    if (on_wait) on_wait();
    host_clock_advance(timeout_ms > 0 ? timeout_ms : 1);
    return false;
}

inline host_date_time ten_oclock() {
    host_date_time t;
    t.year = 1991;
    t.month = 4;
    t.day = 17;
    t.hour = 10;
    return t;
}

// Seconds since midnight of the fake clock.
inline int clock_seconds() {
    host_date_time t = host_now();
    return t.hour * 3600 + t.minute * 60 + t.second;
}

// A remote caller logged on at 10:00 with plenty of time, graphics off, page length 0.
inline void start_call() {
    reset_kit_records();
    host_door_stdio_use_fake();
    host_line_use_fake();
    host_clock_use_fake(ten_oclock());
    host_wait.wait_for_input = fake_wait;
    host_env_set_max_free_block(-1);
    on_wait = nullptr;
    waits = 0;

    caller.local_login = false;
    caller.com_port = 1;
    caller.bios_method = true;
    caller.graphics = false;
    caller.security_level = 10;
    put_u16(caller.pcboard_sys, test_sys::logon_minute, 600);
    put_u16(caller.pcboard_sys, test_sys::time_allowed, 1000);
    caller.pcboard_sys[0] = '-';  // local display on
    caller.pcboard_sys[1] = '1';
    com_open();
    line_counter = 1;
}

// What the caller types, and what the door has sent so far.
inline void caller_types(std::string_view bytes) { fake_line.to_door.append(bytes); }
inline std::string sent() { return fake_line.from_door; }
inline void forget_sent() { fake_line.from_door.clear(); }
inline void set_page_length(int lines) { caller.user_record[110] = uint8_t(lines); }

}  // namespace input_test

#include "lintel/support/tests/scratch_dir.h"

namespace input_test {

using ::count_of;
using ::scratch_dir;

// An empty file security list in the directory, named in the PCBOARD.DAT settings.
inline void use_empty_security_list(const scratch_dir& dir) {
    dir.write("FSEC.LST", "");
    savestr(caller.system_settings.file_security_path, "FSEC.LST");
}

}  // namespace input_test
