// Runs the sysop's command processor in a child process on the console terminal and waits
// for it; the door's own descriptors (the caller's line above all) are not handed down.
#include "platform/host_shell.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/host_env.h"
#include "platform/host_line.h"

std::string_view host_shell_program(std::string_view comspec) {
    if (!comspec.empty()) return comspec;
    std::string_view shell = host_getenv("SHELL");
    if (!shell.empty()) return shell;
    return "/bin/sh";
}

static void close_other_descriptors() {
    long max_fd = sysconf(_SC_OPEN_MAX);
    if (max_fd < 0 || max_fd > 65536) max_fd = 65536;
    for (int fd = 3; fd < max_fd; fd++) close(fd);
}

static int real_run(std::string_view program, int terminal_fd, void (*while_waiting)()) {
    std::string path(host_shell_program(program));
    int null_fd = -1;
    if (terminal_fd < 0) {
        null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
        if (null_fd < 0) return -1;
    }
    int child_fd = terminal_fd >= 0 ? terminal_fd : null_fd;
    // The terminal's foreground group goes back to whoever had it, not just to the door.
    pid_t foreground = terminal_fd >= 0 ? tcgetpgrp(terminal_fd) : -1;
    host_line.send_left(host_line_child_send_ms);  // the door's output before the shell's
    pid_t pid = fork();
    if (pid < 0) {
        if (null_fd >= 0) close(null_fd);
        return -1;
    }
    if (pid == 0) {
        // The door ignores the break keys; the shell gets them back.
        signal(SIGINT, SIG_DFL);
        signal(SIGQUIT, SIG_DFL);
        signal(SIGTSTP, SIG_DFL);
        signal(SIGPIPE, SIG_DFL);
        signal(SIGHUP, SIG_DFL);
        signal(SIGTERM, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int fd = 0; fd <= 2; fd++)
            if (child_fd != fd) dup2(child_fd, fd);
        if (child_fd > 2) close(child_fd);
        close_other_descriptors();
        if (terminal_fd >= 0) {
            // The shell's process group owns the terminal while it runs.
            setpgid(0, 0);
            signal(SIGTTOU, SIG_IGN);
            tcsetpgrp(0, getpid());
            signal(SIGTTOU, SIG_DFL);
        }
        char* argv[] = {path.data(), nullptr};
        execvp(path.c_str(), argv);  // a name without a directory is looked up on PATH
        _exit(127);
    }
    if (null_fd >= 0) close(null_fd);
    int status = 0;
    pid_t done;
    for (;;) {
        done = waitpid(pid, &status, while_waiting ? WNOHANG : 0);
        if (done == 0) {
            while_waiting();
            continue;
        }
        if (done < 0 && errno == EINTR) continue;
        break;
    }
    if (foreground > 0) {
        // Take the terminal back for the group that had it before the shell.
        void (*old)(int) = signal(SIGTTOU, SIG_IGN);
        tcsetpgrp(terminal_fd, foreground);
        signal(SIGTTOU, old);
    }
    if (done < 0) return -1;
    if (WIFEXITED(status)) {
        if (WEXITSTATUS(status) == 127) return -1;
        return WEXITSTATUS(status);
    }
    return -1;
}

const host_shell_device host_shell_real = {real_run};
host_shell_device host_shell = host_shell_real;

void reset_host_shell() { host_shell = host_shell_real; }
