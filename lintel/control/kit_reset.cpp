// reset_kit_records: every global record of the kit's folders and of the platform, in the
// order that lets each reset close what it holds through layers not yet reset.
#include "lintel/control/kit_reset.h"

#include "lintel/console/status_line.h"
#include "lintel/console/sysop_keys.h"
#include "lintel/control/fatal_road.h"
#include "lintel/control/kit_hooks.h"
#include "lintel/control/kit_startup.h"
#include "lintel/serial/com_driver.h"
#include "lintel/serial/serial_hooks.h"
#include "lintel/support/buffered_file.h"
#include "lintel/support/caller_record.h"
#include "lintel/support/dos_file.h"
#include "lintel/support/fatal_error.h"
#include "lintel/support/give_up_time.h"
#include "lintel/support/host_log.h"
#include "lintel/support/readbas.h"
#include "lintel/support/support_hooks.h"
#include "lintel/terminal/caller_keys.h"
#include "lintel/terminal/colors.h"
#include "lintel/terminal/debug_log.h"
#include "lintel/terminal/input_file.h"
#include "lintel/terminal/line_input.h"
#include "lintel/terminal/local_console.h"
#include "lintel/terminal/macros.h"
#include "lintel/terminal/node_status.h"
#include "lintel/terminal/output.h"
#include "lintel/terminal/terminal_hooks.h"
#include "lintel/terminal/time_limits.h"
#include "platform/host_clock.h"
#include "platform/host_console.h"
#include "platform/host_env.h"
#include "platform/host_files.h"
#include "platform/host_line.h"
#include "platform/host_printer.h"
#include "platform/host_process.h"
#include "platform/host_program.h"
#include "platform/host_shell.h"
#include "platform/host_stdio.h"
#include "platform/host_wait.h"

void reset_kit_records() {
    // The environment first: the file layer's reset reads RETRY_COUNT from it.
    reset_host_env();

    // Records holding open files close them while the file layer still has their handles;
    // the debug log goes before the caller record, whose flag says whether it is open.
    reset_input_file();
    reset_readbas();
    reset_debug_log();
    reset_caller_record();
    reset_dos_file();
    reset_buffered_file();
    reset_fatal_error();
    reset_give_up_time();
    reset_command_line();
    reset_host_log();
    reset_time_limits();
    reset_output();
    reset_colors();
    reset_macros();
    reset_line_input();
    reset_caller_keys();
    reset_local_console();
    reset_com_driver();
    reset_status_line();
    reset_sysop_keys();
    reset_node_status();

    // The platform's device tables back on the host.
    reset_host_line();
    reset_host_console();
    reset_host_wait();
    reset_host_clock();
    reset_host_files();
    reset_host_printer();
    reset_host_process();
    reset_host_program();
    reset_host_shell();
    reset_host_stdio();
    reset_host_door_stdio();

    // The lower folders' hooks back on the kit's own procedures.
    reset_support_hooks();
    reset_serial_hooks();
    reset_terminal_hooks();
    register_kit_hooks();
}
