// The debug log file, its open and close, and the report target that follows it.
#include "lintel/terminal/debug_log.h"

#include "lintel/support/caller_record.h"
#include "lintel/terminal/local_console.h"

kit_text_file debug_log;
report_to report_target = report_to::local_screen;

void report_line(std::string_view text) {
    if (report_target == report_to::debug_log && caller.debug_log_open) {
        text_write_line(debug_log, text);
        return;
    }
    local_write(text);
    local_write("\r\n");
}

void open_debug_log() {
    if (caller.debug_log_open) return;  // already open: keep the handle it has
    text_assign(debug_log, caller.debug_log_name);
    bool opened = text_append(debug_log) == 0;
    caller.debug_log_open = opened;
    caller.debug_wanted = opened;
    // Reports follow the log only when there is a log to take them.
    if (opened) report_target = report_to::debug_log;
}

void close_debug_log() {
    if (caller.debug_log_open) text_close(debug_log);
    caller.debug_log_open = false;
    caller.debug_wanted = false;
    report_target = report_to::local_screen;
}

void debug_log_write(std::string_view text) {
    if (caller.debug_log_open) text_write(debug_log, text);
}

void debug_log_write_line(std::string_view text) {
    if (caller.debug_log_open) text_write_line(debug_log, text);
}

void reset_debug_log() {
    if (caller.debug_log_open && text_is_open(debug_log)) text_close(debug_log);
    debug_log = kit_text_file{};
    caller.debug_log_open = false;
    report_target = report_to::local_screen;
}
