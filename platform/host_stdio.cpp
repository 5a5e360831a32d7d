// The real standard input and output behind host_stdio: buffered stdio streams and isatty;
// the door's standard error and the terminal on its standard input before the console has it.
#include "platform/host_stdio.h"

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/host_console.h"
#include "platform/host_line.h"
#include "platform/host_process.h"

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

// The door's standard error compared with the line's and the console's descriptors by
// device and inode, and the terminal on standard input taken raw for a wait.
namespace {

bool same_file(int fd, const struct stat& target) {
    struct stat st;
    return fd >= 0 && fstat(fd, &st) == 0 && st.st_dev == target.st_dev && st.st_ino == target.st_ino;
}

bool error_stat(struct stat& st) { return fstat(STDERR_FILENO, &st) == 0; }

bool on_console_screen(const struct stat& err) {
    host_console_mode mode = host_console_current_mode();
    if (mode == host_console_mode::tty) return same_file(STDIN_FILENO, err) || same_file(STDOUT_FILENO, err);
    if (mode == host_console_mode::device) return same_file(host_console_terminal_fd(), err);
    return false;
}

bool real_error_is_separate() {
    struct stat err;
    if (!error_stat(err)) return false;
    if (same_file(host_line.input_fd(), err) || same_file(host_line.output_fd(), err)) return false;
    if (on_console_screen(err)) return false;
    // Until the console's choice is settled, the terminal on standard input and output is
    // the sysop's or the caller's: the screen is written there already.
    if (host_console_current_mode() == host_console_mode::deferred &&
        (same_file(STDIN_FILENO, err) || same_file(STDOUT_FILENO, err)))
        return false;
    return true;
}

bool real_error_on_console_screen() {
    struct stat err;
    return error_stat(err) && on_console_screen(err);
}

void real_write_error_line(std::string_view text) {
    std::string line(text);
    line += '\n';
    size_t done = 0;
    while (done < line.size()) {
        ssize_t n = ::write(STDERR_FILENO, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += size_t(n);
    }
}

bool terminal_taken = false;
termios terminal_as_found{};

void give_terminal_back() {
    if (!terminal_taken) return;
    terminal_taken = false;
    tcsetattr(STDIN_FILENO, TCSANOW, &terminal_as_found);
}

bool real_take_terminal() {
    if (terminal_taken) return true;
    if (isatty(STDIN_FILENO) != 1) return false;
    host_console_mode mode = host_console_current_mode();
    if (mode == host_console_mode::tty || mode == host_console_mode::device) return false;
    struct stat in;
    if (fstat(STDIN_FILENO, &in) != 0 || same_file(host_line.input_fd(), in)) return false;
    if (tcgetattr(STDIN_FILENO, &terminal_as_found) != 0) return false;
    termios raw = terminal_as_found;
    raw.c_lflag &= tcflag_t(~(ICANON | ECHO | ECHONL | IEXTEN));
    raw.c_iflag &= tcflag_t(~(ICRNL | INLCR | IGNCR | IXON));
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) return false;
    terminal_taken = true;
    // Every way out gives it back, also a signal during the wait.
    static bool restore_added = false;
    if (!restore_added) {
        restore_added = true;
        host_add_restore(give_terminal_back);
    }
    return true;
}

bool real_terminal_key(int timeout_ms) {
    if (!terminal_taken) return false;
    host_line.send_left(0);
    pollfd in = {STDIN_FILENO, POLLIN, 0};
    int wait_ms = timeout_ms < 0 ? 0 : timeout_ms;
    if (poll(&in, 1, wait_ms) <= 0) return false;
    if (!(in.revents & POLLIN)) {
        // A terminal that hung up reports it at once on every poll: the step is slept out
        // instead, so that the caller's wait keeps its length and does not spin.
        poll(nullptr, 0, wait_ms);
        return false;
    }
    char drop[64];
    bool got = false;
    while (::read(STDIN_FILENO, drop, sizeof drop) > 0) got = true;
    return got;
}

}  // namespace

const host_door_stdio_table host_door_stdio_real = {
    real_error_is_separate, real_error_on_console_screen, real_write_error_line,
    real_take_terminal,     real_terminal_key,            give_terminal_back,
};
host_door_stdio_table host_door_stdio = host_door_stdio_real;

void reset_host_door_stdio() {
    give_terminal_back();
    host_door_stdio = host_door_stdio_real;
}
