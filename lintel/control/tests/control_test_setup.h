// Shared set-up of the start-up and close-down tests: every kit record reset, drive C: on
// a fixture directory, the in-memory line, screen and printer, and a fake clock whose
// waits move the clock instead of blocking.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "lintel/console/status_line.h"
#include "lintel/control/caller_record.h"
#include "lintel/control/debug_log.h"
#include "lintel/control/kit_reset.h"
#include "lintel/control/kit_startup.h"
#include "lintel/control/time_limits.h"
#include "lintel/control/tests/pcboard_fixture.h"
#include "lintel/serial/com_driver.h"
#include "lintel/support/dos_file.h"
#include "lintel/support/give_up_time.h"
#include "lintel/support/readbas.h"
#include "lintel/terminal/line_input.h"
#include "lintel/terminal/local_console.h"
#include "lintel/terminal/macros.h"
#include "lintel/terminal/output.h"
#include "lintel/terminal/screen_record.h"
#include "platform/host_clock.h"
#include "platform/host_console.h"
#include "platform/host_env.h"
#include "platform/host_files.h"
#include "platform/host_line.h"
#include "platform/host_printer.h"
#include "platform/host_process.h"
#include "platform/host_stdio.h"
#include "platform/host_wait.h"

namespace control_test {

inline std::string printed;
inline bool printer_times_out = false;

inline uint8_t fake_print_char(int, uint8_t c) {
    if (printer_times_out) return printer_status_timeout;
    printed.push_back(char(c));
    return printer_status_selected | printer_status_not_busy;
}

inline bool wait_moves_clock(int timeout_ms) {
    host_clock_advance(timeout_ms);
    return true;
}

inline host_date_time moment(int hour, int minute, int day = 22) {
    host_date_time t;
    t.year = 2026;
    t.month = 12;
    t.day = day;
    t.hour = hour;
    t.minute = minute;
    return t;
}

// Everything back to program start; drive C: is the fixture's root, the current
// directory its WORK folder (where $door.err lands).
inline void reset_kit(const pcboard_fixture::system_directory& dir, const host_date_time& now) {
    reset_kit_records();
    host_door_stdio_use_fake();
    host_env_override("LINTEL_DRIVE_C", dir.root.c_str());
    host_env_override("LNTDEBUG", nullptr);
    host_env_override("CAPFILE", nullptr);
    host_env_override("COMSPEC", "C:\\COMMAND.COM");
    host_env_override("RETRY_COUNT", "1");
    std::filesystem::current_path(dir.work);
    init_retry_count();
    host_line_use_fake();
    host_clock_use_fake(now);
    host_wait.wait_for_input = wait_moves_clock;
    host_printer.print_char = fake_print_char;
    printed.clear();
    printer_times_out = false;
}

// The command line as PCBoard would give it, kept alive for the kit.
struct command_line_args {
    std::vector<std::string> words;
    std::vector<char*> pointers;
    explicit command_line_args(std::vector<std::string> params) : words(std::move(params)) {
        words.insert(words.begin(), "rzdoor");
        for (std::string& w : words) pointers.push_back(w.data());
        pointers.push_back(nullptr);
    }
    int argc() const { return int(words.size()); }
    char** argv() { return pointers.data(); }
};

// kit_init on the command line, as the program start does it.
inline void start_kit(command_line_args& args) {
    set_command_line(args.argc(), args.argv());
    kit_init();
    output_init();
}

// The screen's rows as one text, for looking for messages.
inline std::string screen_text() {
    std::string text;
    for (int row = 1; row <= console_screen.rows; row++) {
        text += std::string(local_row_text(row).view());
        text += '\n';
    }
    return text;
}

}  // namespace control_test
