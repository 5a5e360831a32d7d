// Shared set-up of the output tests: a remote caller on the in-memory line (BIOS method),
// the in-memory local screen and keyboard, an in-memory printer and a fixed clock.
#pragma once
#include <cstring>
#include <string>

#include "lintel/control/caller_record.h"
#include "lintel/control/debug_log.h"
#include "lintel/control/kit_reset.h"
#include "lintel/serial/com_driver.h"
#include "lintel/terminal/line_input.h"
#include "lintel/terminal/local_console.h"
#include "lintel/terminal/macros.h"
#include "lintel/terminal/output.h"
#include "platform/host_clock.h"
#include "platform/host_console.h"
#include "platform/host_line.h"
#include "platform/host_printer.h"
#include "platform/host_stdio.h"

// What the in-memory printer received, and after how many characters it times out (-1 never).
inline std::string printed;
inline int printer_timeout_after = -1;

inline uint8_t fake_print_char(int, uint8_t c) {
    if (printer_timeout_after == 0) return printer_status_timeout;
    if (printer_timeout_after > 0) printer_timeout_after--;
    printed.push_back(char(c));
    return printer_status_selected | printer_status_not_busy;
}

inline void reset_output_world() {
    reset_kit_records();
    host_door_stdio_use_fake();
    host_line_use_fake();
    host_date_time start;
    start.year = 2026;
    start.month = 12;
    start.day = 22;
    start.hour = 14;
    start.minute = 5;
    host_clock_use_fake(start);
    host_printer.print_char = fake_print_char;
    printed.clear();
    printer_timeout_after = -1;

    // PCBOARD.SYS as a remote call: display on, printer off, caller alarm on.
    std::memset(caller.pcboard_sys, ' ', pcboard_sys_size);
    std::memcpy(caller.pcboard_sys + 0, "-1", 2);
    std::memcpy(caller.pcboard_sys + 2, " 0", 2);
    std::memcpy(caller.pcboard_sys + 6, "-1", 2);
    caller.local_login = false;
    caller.com_port = 1;
    caller.bios_method = true;
    com_open();
}

// What the caller received so far.
inline std::string sent() { return fake_line.from_door; }

// The first columns of a local screen row, trailing blanks removed.
inline std::string screen_row(int row) {
    std::string text(local_row_text(row).view());
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}
