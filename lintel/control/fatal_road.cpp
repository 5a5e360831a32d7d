// The fatal-error road ($door.err, screen, caller log, caller, port, exit 99) and the
// 15-second delay prompt at its end.
#include "lintel/control/fatal_road.h"

#include "lintel/serial/com_driver.h"
#include "lintel/support/caller_record.h"
#include "lintel/support/clock_text.h"
#include "lintel/support/fatal_error.h"
#include "lintel/support/host_log.h"
#include "lintel/support/kit_text_file.h"
#include "lintel/terminal/caller_log.h"
#include "lintel/terminal/debug_log.h"
#include "lintel/terminal/local_console.h"
#include "lintel/terminal/macros.h"
#include "lintel/terminal/output.h"
#include "platform/host_process.h"
#include "platform/host_stdio.h"

namespace {

constexpr int delay_prompt_steps = 150;  // 150 x 100 ms = 15 seconds
constexpr int32_t delay_prompt_step_ms = 100;

// Set once the road has begun: a failure on the way out ends the program at once.
bool fatal_in_progress = false;

void local_line(std::string_view text) {
    cstr<255> line(text);
    line.append("\r\n");
    local_write(line);
}

}  // namespace

void fatal_report(std::string_view text, std::string_view detail) {
    if (fatal_in_progress) host_exit(fatal_exit_code);
    fatal_in_progress = true;

    cstr<255> message(text);
    expand_macros(message);
    cstr<255> header("@SYSDATE@ @SYSTIME@ ($NODE$) @USER@ in ");
    header.append(caller.program_name);
    header.append(" ");
    header.append(caller.kit_version);
    expand_macros(header);

    kit_text_file error_log;
    text_assign(error_log, error_log_name);
    if (text_append(error_log) == 0) {
        text_write_line(error_log, header);
        cstr<255> second(" ");
        second.append(message);
        text_write_line(error_log, second);
        if (!detail.empty()) {
            cstr<255> third(" ");
            third.append(detail);
            text_write_line(error_log, third);
        }
        text_close(error_log);
    }
    host_log_line(message);
    if (!detail.empty()) host_log_line(detail);

    put_newline();
    local_line(header);
    log_message(message, true, false);
    local_write("\r\n");
    if (!caller.local_login) put_line("Fatal Error!  Returning to system...");
    com_close();
    close_debug_log();
    delay_prompt();
    // A report shown only on the console's screen would vanish with it: once the terminal
    // is given back, the report is written on it again.
    if (host_door_stdio.error_on_console_screen()) {
        host_run_restores();
        host_log_write(message);
        if (!detail.empty()) host_log_write(detail);
    }
    host_exit(fatal_exit_code);
}

void reset_fatal_error() { fatal_in_progress = false; }

void delay_prompt() {
    local_write("(15 second delay) Press (Enter): \a\a");
    // Before the console has the terminal its keys are read here, so that a key ends the
    // wait and none are left for the shell the door returns to.
    bool terminal = host_door_stdio.take_terminal();
    for (int step = 0; step < delay_prompt_steps; step++) {
        if (local_key_pressed()) break;
        if (!terminal) {
            delay_millis(delay_prompt_step_ms);
        } else if (host_door_stdio.terminal_key(delay_prompt_step_ms)) {
            break;
        }
    }
    if (terminal) host_door_stdio.give_terminal_back();
}
