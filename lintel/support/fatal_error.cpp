// The fatal-error road ($door.err, screen, caller log, caller, port, exit 99), error_exit,
// cant_open_error, the 15-second delay prompt and the run-time error report.
#include "lintel/support/fatal_error.h"

#include "lintel/control/caller_log.h"
#include "lintel/control/caller_record.h"
#include "lintel/control/debug_log.h"
#include "lintel/control/host_log.h"
#include "lintel/serial/com_driver.h"
#include "lintel/support/clock_text.h"
#include "lintel/support/dos_file.h"
#include "lintel/support/kit_text_file.h"
#include "lintel/support/number_text.h"
#include "lintel/terminal/local_console.h"
#include "lintel/terminal/macros.h"
#include "lintel/terminal/output.h"
#include "platform/host_process.h"
#include "platform/host_stdio.h"

namespace {

constexpr int delay_prompt_steps = 150;  // 150 x 100 ms = 15 seconds
constexpr int32_t delay_prompt_step_ms = 100;
constexpr int error_exit_text_max = 128;
constexpr int first_fatal_runtime_error = 200;  // below: I/O errors

// Set once the road has begun: a failure on the way out ends the program at once.
bool fatal_in_progress = false;

void local_line(std::string_view text) {
    cstr<255> line(text);
    line.append("\r\n");
    local_write(line);
}

// The road itself; detail, when not empty, is one more line of the report in $door.err and
// on the host's log.
[[noreturn]] void fatal_report(std::string_view text, std::string_view detail) {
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

}  // namespace

void reset_fatal_error() { fatal_in_progress = false; }

void fatal_error(std::string_view text) { fatal_report(text, ""); }

void error_exit(std::string_view text) {
    local_write("\a\a\r\n");
    cstr<error_exit_text_max> cut(text);
    cstr<255> message("Error: ");
    message.append(cut);
    fatal_error(message);
}

void cant_open_error(uint16_t code) {
    param_3 = current_file_name;
    param_5w = code;
    error_exit("[$5W$] Can't open: $3$");
}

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

cstr<64> runtime_error_text(int error_number, uint64_t address) {
    cstr<64> text("Runtime error: ");
    text.append(int_to_text(int16_t(error_number)));
    text.append(" PC=");
    text.append(word_to_hex(uint16_t(address >> 16)));
    text.append(":");
    text.append(word_to_hex(uint16_t(address)));
    return text;
}

void runtime_error_exit(int error_number, uint64_t address) {
    // Numbers below 200 are I/O errors (DOS, file and device): the report names the file
    // and the operation that failed, as the file layer noted them.
    cstr<100> detail;
    if (address == 0 && error_number < first_fatal_runtime_error) detail = last_file_operation();
    fatal_report(runtime_error_text(error_number, address), detail);
}

void install_runtime_error_handler() {
    host_set_runtime_error_handler(runtime_error_exit);
    host_install_signal_handlers();
}
