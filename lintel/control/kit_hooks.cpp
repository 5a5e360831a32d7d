// register_kit_hooks: what support and the serial line call upward, pointed at the terminal's, serial line's
// and control's procedures.
#include "lintel/control/kit_hooks.h"

#include "lintel/control/caller_log.h"
#include "lintel/control/fatal_road.h"
#include "lintel/control/host_log.h"
#include "lintel/serial/com_driver.h"
#include "lintel/serial/serial_hooks.h"
#include "lintel/support/caller_record.h"
#include "lintel/support/support_hooks.h"
#include "lintel/terminal/debug_log.h"
#include "lintel/terminal/local_console.h"
#include "lintel/terminal/output.h"

namespace {

void log_and_show(std::string_view text) { log_message(text, true); }
bool debug_wanted() { return caller.debug_wanted; }

}  // namespace

void register_kit_hooks() {
    support_hooks.local_write = local_write;
    support_hooks.show_console = local_console_show;
    support_hooks.push_output = com_push_output;
    support_hooks.pause_on_line = com_pause_on_line;
    support_hooks.wait_for_input = com_pump;
    support_hooks.log_message = log_and_show;
    support_hooks.report_line = report_line;
    support_hooks.host_log_line = host_log_line;
    support_hooks.debug_wanted = debug_wanted;
    support_hooks.fatal_report = fatal_report;

    serial_hooks.purge_output = com_purge;
    serial_hooks.show_console = local_console_show;
    serial_hooks.show_console_due = local_console_show_due;
}
