// register_kit_hooks: what support, the serial line and the terminal call upward, pointed at
// the kit's procedures in the folders above them.
#include "lintel/control/kit_hooks.h"

#include "lintel/console/status_line.h"
#include "lintel/console/sysop_keys.h"
#include "lintel/control/fatal_road.h"
#include "lintel/serial/com_driver.h"
#include "lintel/serial/serial_hooks.h"
#include "lintel/support/support_hooks.h"
#include "lintel/terminal/caller_log.h"
#include "lintel/terminal/debug_log.h"
#include "lintel/terminal/local_console.h"
#include "lintel/terminal/output.h"
#include "lintel/terminal/terminal_hooks.h"

namespace {

void log_and_show(std::string_view text) { log_message(text, true); }
void show_normal_status_line() { show_status_line(status_normal); }
uint8_t activity() { return activity_code; }
void set_activity(uint8_t code) { activity_code = code; }
bool wait_for_any_input(int32_t timeout_ms) { return com_pump(timeout_ms, pump_wait::input); }

}  // namespace

void register_kit_hooks() {
    support_hooks.local_write = local_write;
    support_hooks.show_console = local_console_show;
    support_hooks.pause_on_line = com_pause_on_line;
    support_hooks.wait_for_input = wait_for_any_input;
    support_hooks.log_message = log_and_show;
    support_hooks.report_line = report_line;
    support_hooks.fatal_report = fatal_report;

    serial_hooks.purge_output = com_purge;
    serial_hooks.show_console = local_console_show;
    serial_hooks.show_console_due = local_console_show_due;

    terminal_hooks.sysop_key = sysop_key;
    terminal_hooks.show_status_line = show_normal_status_line;
    terminal_hooks.status_redraw_second = status_redraw_second;
    terminal_hooks.activity = activity;
    terminal_hooks.set_activity = set_activity;
}
