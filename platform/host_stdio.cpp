// The real standard input and output behind host_stdio: buffered stdio streams and isatty.
#include "platform/host_stdio.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>

static bool real_read_line(std::string& line) {
    line.clear();
    bool got_any = false;
    for (;;) {
        int c = std::getc(stdin);
        if (c == EOF) break;
        got_any = true;
        if (c == '\n') break;
        line.push_back(char(c));
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return got_any;
}

static bool real_write(const char* data, size_t size) {
    return std::fwrite(data, 1, size, stdout) == size;
}

static void real_flush() { std::fflush(stdout); }

static const char colours_off[] = "\x1b[0m";

// A break or hang-up while a colour is set puts the terminal's own colours back, then ends
// the program as the signal would have.
static void colours_off_and_end(int signal_number) {
    ssize_t ignored = ::write(STDOUT_FILENO, colours_off, sizeof colours_off - 1);
    (void)ignored;
    ::raise(signal_number);  // the handler was reset to the default on entry
}

static void guard_terminal_colours() {
    static bool guarded = false;
    if (guarded) return;
    guarded = true;
    struct sigaction action = {};
    action.sa_handler = colours_off_and_end;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int signal_number : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) {
        struct sigaction previous = {};
        // A signal the program was started to ignore stays ignored.
        if (::sigaction(signal_number, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
        ::sigaction(signal_number, &action, nullptr);
    }
}

static bool real_output_is_terminal() {
    if (isatty(STDOUT_FILENO) != 1) return false;
    guard_terminal_colours();
    return true;
}

static bool real_input_is_terminal() { return isatty(STDIN_FILENO) == 1; }

host_stdio_table host_stdio = {real_read_line, real_write, real_flush, real_output_is_terminal, real_input_is_terminal};

void reset_host_stdio() {
    host_stdio = {real_read_line, real_write, real_flush, real_output_is_terminal, real_input_is_terminal};
}

void host_stdio_put(std::string_view text) { host_stdio.write(text.data(), text.size()); }

void host_stdio_put_line(std::string_view text) {
    host_stdio_put(text);
    host_stdio_put("\n");
}

// PC colours 0 to 7 in ANSI order (blue and red, cyan and brown change places); 8 to 15 bold.
static const char* const pc_color_sequences[16] = {
    "\x1b[0;30m", "\x1b[0;34m", "\x1b[0;32m", "\x1b[0;36m",
    "\x1b[0;31m", "\x1b[0;35m", "\x1b[0;33m", "\x1b[0;37m",
    "\x1b[0;1;30m", "\x1b[0;1;34m", "\x1b[0;1;32m", "\x1b[0;1;36m",
    "\x1b[0;1;31m", "\x1b[0;1;35m", "\x1b[0;1;33m", "\x1b[0;1;37m",
};

void host_stdio_color(int pc_color) {
    if (!host_stdio.output_is_terminal()) return;
    host_stdio_put(pc_color_sequences[pc_color & 15]);
}

void host_stdio_clear_screen() {
    if (!host_stdio.output_is_terminal()) return;
    host_stdio_put("\x1b[2J\x1b[H");
}

bool host_stdio_get_line(std::string& line) {
    host_stdio.flush();
    if (!host_stdio.read_line(line)) return false;
    if (host_stdio.output_is_terminal() && !host_stdio.input_is_terminal()) host_stdio_put_line(line);
    return true;
}

void host_stdio_finish() {
    if (host_stdio.output_is_terminal()) host_stdio_put(colours_off);
    host_stdio.flush();
}
