// The kit test world: the resets, the fakes and the remote caller every unit test starts from.
#include "tests/support/kit_fixture.h"

#include <cstring>

#include "lintel/control/kit_reset.h"
#include "lintel/serial/com_driver.h"
#include "lintel/support/byte_fields.h"
#include "lintel/support/caller_record.h"
#include "lintel/support/heap_text.h"
#include "lintel/support/pcboard_layout.h"
#include "lintel/terminal/local_console.h"
#include "lintel/terminal/output.h"
#include "platform/fakes/fake_door_stdio.h"
#include "platform/host_console.h"
#include "platform/host_env.h"
#include "platform/host_line.h"
#include "platform/host_printer.h"
#include "platform/host_stdio.h"
#include "platform/host_wait.h"
#include "tests/support/pcboard_sys_offsets.h"

namespace kit_test {

namespace {

uint8_t fake_print_char(int, uint8_t c) {
    if (printer_timeout_after == 0) return printer_status_timeout;
    if (printer_timeout_after > 0) printer_timeout_after--;
    printed.push_back(char(c));
    return printer_status_selected | printer_status_not_busy;
}

}  // namespace

host_date_time moment(int year, int month, int day, int hour, int minute, int second, int hundredth) {
    host_date_time t;
    t.year = year;
    t.month = month;
    t.day = day;
    t.hour = hour;
    t.minute = minute;
    t.second = second;
    t.hundredth = hundredth;
    return t;
}

host_date_time test_day_at(int hour, int minute, int second) {
    host_date_time t = moment(2026, 12, 22, hour, minute, second);
    t.day_of_week = 2;
    return t;
}

bool wait_moves_clock(int timeout_ms) {
    waits++;
    if (on_wait) on_wait();
    host_clock_advance(timeout_ms > 0 ? timeout_ms : 1);
    return false;
}

void start_world(const host_date_time& now) {
    reset_kit_records();
    host_door_stdio_use_fake();  // the test program's standard error and terminal stay out of it
    host_line_use_fake();
    host_clock_use_fake(now);
    host_wait.wait_for_input = wait_moves_clock;
    host_env_set_max_free_block(-1);
    on_wait = nullptr;
    waits = 0;
    host_printer.print_char = fake_print_char;
    printed.clear();
    printer_timeout_after = -1;
}

void start_remote_caller(int logon_minute, int minutes_allowed) {
    caller.local_login = false;
    caller.com_port = 1;
    caller.bios_method = true;
    caller.graphics = false;
    caller.security_level = 10;
    std::memset(caller.pcboard_sys, ' ', pcboard_sys_size);
    put_chars(caller.pcboard_sys, sys_display_switch, 2, "-1");
    put_chars(caller.pcboard_sys, sys_printer_switch, 2, " 0");
    put_chars(caller.pcboard_sys, sys_page_bell, 2, " 0");
    put_chars(caller.pcboard_sys, sys_caller_alarm, 2, " 0");
    put_chars(caller.pcboard_sys, sys_error_corrected, 2, " 0");
    put_u16(caller.pcboard_sys, test_sys::logon_minute, uint16_t(logon_minute));
    put_u16(caller.pcboard_sys, test_sys::time_adjustment, 0);
    put_u16(caller.pcboard_sys, test_sys::time_allowed, uint16_t(minutes_allowed));
    put_u16(caller.pcboard_sys, test_sys::conference_add_time, 0);
    put_u16(caller.pcboard_sys, test_sys::credit_minutes, 0);
    const int hour = logon_minute / 60 % 24, minute = logon_minute % 60;
    const char hhmm[] = {char('0' + hour / 10), char('0' + hour % 10), ':', char('0' + minute / 10),
                         char('0' + minute % 10)};
    put_chars(caller.pcboard_sys, sys_logon_time, 5, std::string_view(hhmm, 5));
    com_open();
    line_counter = 1;
}

void start_call(const host_date_time& now) {
    start_world(now);
    start_remote_caller();
}

void caller_types(std::string_view bytes) { fake_line.to_door.append(bytes); }
std::string sent() { return fake_line.from_door; }
void forget_sent() { fake_line.from_door.clear(); }
void sysop_types(std::string_view bytes) { host_console_feed_keys(bytes); }
void set_page_length(int lines) { caller.user_record[110] = uint8_t(lines); }

int clock_seconds() {
    host_date_time t = host_now();
    return t.hour * 3600 + t.minute * 60 + t.second;
}

std::string row(int n) { return std::string(local_row_text(n).view()); }

std::string screen_row(int n) {
    std::string text = row(n);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

std::string screen_text() {
    std::string text;
    for (int r = 1; r <= current_screen().rows; r++) {
        text += row(r);
        text += '\n';
    }
    return text;
}

void use_empty_security_list(const scratch_dir& dir) {
    dir.write("FSEC.LST", "");
    savestr(caller.system_settings.file_security_path, "FSEC.LST");
}

}  // namespace kit_test
