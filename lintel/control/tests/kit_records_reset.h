// Puts every global record of the kit back as it is at program start, for tests. The debug
// log goes before the caller record, whose flag says whether the log is open. Tests put their
// fakes (line, clock, wait, console) in place afterwards.
#pragma once
#include "lintel/console/input_file.h"
#include "lintel/console/node_status.h"
#include "lintel/console/status_line.h"
#include "lintel/console/sysop_keys.h"
#include "lintel/control/caller_record.h"
#include "lintel/control/debug_log.h"
#include "lintel/control/host_log.h"
#include "lintel/control/time_limits.h"
#include "lintel/serial/com_driver.h"
#include "lintel/support/dos_file.h"
#include "lintel/support/give_up_time.h"
#include "lintel/support/readbas.h"
#include "lintel/terminal/colors.h"
#include "lintel/terminal/line_input.h"
#include "lintel/terminal/local_console.h"
#include "lintel/terminal/macros.h"
#include "lintel/terminal/output.h"
#include "platform/host_stdio.h"

inline void reset_kit_records() {
    reset_dos_file();
    reset_readbas();
    reset_give_up_time();
    reset_debug_log();
    reset_caller_record();
    reset_time_limits();
    reset_output();
    reset_colors();
    reset_macros();
    reset_line_input();
    reset_local_console();
    reset_com_driver();
    reset_status_line();
    reset_sysop_keys();
    reset_input_file();
    reset_node_status();
    reset_host_log();
    // Standard error and the terminal of the test program stay out of the kit's way.
    host_door_stdio_use_fake();
}
