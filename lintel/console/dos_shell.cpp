// The sysop's shell: the screen is cleared, the caller told, the command processor run on the
// local terminal (handed over in its normal mode), and the door's screen taken back.
#include "lintel/console/dos_shell.h"

#include "lintel/serial/com_driver.h"
#include "lintel/support/caller_record.h"
#include "lintel/terminal/caller_log.h"
#include "lintel/terminal/line_input.h"
#include "lintel/terminal/local_console.h"
#include "lintel/terminal/output.h"
#include "platform/host_console.h"
#include "platform/host_shell.h"

// While the shell runs the kit's wait keeps taking the caller's bytes into the receive queue
// (Ctrl-K and XOFF handled as always), a quarter second at a time.
static void keep_receiving() { com_pump(250); }

void dos_shell() {
    full_window();
    local_clear();
    put_newline();
    put_newline();
    log_message("Sysop exited to DOS at @SYSTIME@", true);
    com_flush();

    cstr<80> notice("\r\nType EXIT to return to ");
    notice.append(caller.program_name);
    notice.append("\r\n");
    local_write(notice);

    // A missing or failing program is the same as one that ended.
    local_console_suspend();
    host_shell.run(caller.comspec_path, host_console_terminal_fd(), keep_receiving);
    local_console_resume();
    // The shell ran in a process of its own, so the door's current directory (start_dir)
    // is still the one it had.

    local_clear();
    line_counter = line_counter_page_top;
    put_newline();
    put_newline();
    log_message("Sysop back from DOS at @SYSTIME@", true);
    put_newline();
    force_prompt_redisplay();
}
