// Running the sysop's command processor: COMSPEC, else SHELL, else /bin/sh, on the console
// terminal, with the door waiting for it to end.
#pragma once
#include <string_view>

struct host_shell_device {
    // Runs program (empty: SHELL, else /bin/sh) with no arguments, its standard
    // input/output on terminal_fd (-1: /dev/null, so it cannot talk to the caller's line),
    // and waits for it, calling while_waiting (a blocking wait of its own, a fraction of a
    // second) until it ends; nullptr waits without it. Returns its exit status, or -1 when
    // it could not be started.
    int (*run)(std::string_view program, int terminal_fd, void (*while_waiting)());
};
extern host_shell_device host_shell;
extern const host_shell_device host_shell_real;

// The program that run would start for the given COMSPEC value.
std::string_view host_shell_program(std::string_view comspec);

void reset_host_shell();
