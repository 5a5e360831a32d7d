// The one test world of the kit and game unit tests: every record reset, a remote caller on
// the in-memory line (BIOS method), the sysop on the in-memory keyboard and screen, a fake
// clock that each wait moves on, and an in-memory printer.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// The records of the world it sets up, for the tests that look at them.
#include "lintel/serial/com_driver.h"
#include "lintel/support/byte_fields.h"
#include "lintel/support/caller_record.h"
#include "lintel/support/counted_string.h"
#include "lintel/support/heap_text.h"
#include "lintel/terminal/line_input.h"
#include "lintel/terminal/local_console.h"
#include "lintel/terminal/output.h"
#include "lintel/terminal/screen_record.h"
#include "platform/fakes/fake_clock.h"
#include "platform/fakes/fake_line.h"
#include "platform/host_clock.h"
#include "platform/host_console.h"
#include "platform/host_line.h"
#include "platform/host_wait.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/text_count.h"

namespace kit_test {

// 22 December 2026 (a Tuesday) at the given time: the day most tests run on.
host_date_time test_day_at(int hour, int minute, int second = 0);
host_date_time moment(int year, int month, int day, int hour, int minute, int second = 0, int hundredth = 0);

// Called on every wait of the door before the clock moves on; tests hook it to type keys
// later or to note moments. waits counts the door's waits.
inline void (*on_wait)() = nullptr;
inline int waits = 0;

// The fake wait: on_wait, then the clock moves on by the time-out (at least 1 ms); nothing
// ever arrives by waiting.
bool wait_moves_clock(int timeout_ms);

// Every kit and platform record as at program start, then the fakes: the in-memory line,
// keyboard and screen, standard error and its terminal, the clock at `now`, the fake wait
// (on_wait cleared), the in-memory printer, and no limit on free memory.
void start_world(const host_date_time& now = test_day_at(10, 0));

// A remote caller on the in-memory line: COM1, BIOS method, security 10, graphics off;
// PCBOARD.SYS blank with the local display on, the other switches off, logged on at
// logon_minute with minutes_allowed and no other minutes; the port open, the line counter 1.
void start_remote_caller(int logon_minute = 600, int minutes_allowed = 1000);

// start_world and start_remote_caller: a remote caller logged on at 10:00 with plenty of
// time, page length 0.
void start_call(const host_date_time& now = test_day_at(10, 0));

// What the caller types, and what the door has sent so far.
void caller_types(std::string_view bytes);
std::string sent();
void forget_sent();
// What the sysop types on the local keyboard.
void sysop_types(std::string_view bytes);
void set_page_length(int lines);

// Seconds since midnight of the fake clock.
int clock_seconds();

// A row of the local screen as it stands, and the same without its trailing blanks.
std::string row(int n);
std::string screen_row(int n);
// Every row of the screen, each ending in a line feed.
std::string screen_text();

// What the in-memory printer received, and after how many characters it times out (-1 never).
inline std::string printed;
inline int printer_timeout_after = -1;

// An empty file security list in the directory, named in the PCBOARD.DAT settings.
void use_empty_security_list(const scratch_dir& dir);

}  // namespace kit_test
