// The host endpoint behind a COM port: LINTEL_COMn names stdio (default), fd:N or a device
// path, with the telnet, utf-8 and auto-charset filters as options and their opening wait.
// Terminals go into raw 8-bit mode and are given back as found; modem lines where the device
// has them.
#include "platform/host_line.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "platform/host_clock.h"
#include "platform/host_env.h"
#include "platform/host_process.h"
#include "platform/host_wait.h"
#include "platform/line_probe.h"
#include "platform/line_telnet.h"
#include "platform/line_utf8.h"

namespace {

// The line's transmit buffer stands in for a UART's transmit FIFO: the door's bytes collect
// here and leave in few large writes, since a write per text moves a pty at a fraction of
// its speed. 64 KB writes move a socket about a quarter faster than 16 KB ones (the reader
// is woken a quarter as often); a Ctrl-K drops what is unsent and an XOFF pauses it, so the
// size does not lengthen what the caller gets after either.
constexpr int line_buffer_size = 64 * 1024;

// The door's bytes are converted in chunks of at most this many, so that what the endpoint
// leaves queued stays small (a chunk of UTF-8 is at most three times as long).
constexpr int write_chunk = 4096;

// The caller's bytes are read in chunks of at most this many.
constexpr int read_chunk = 4096;

// One descriptor of the open line and what it was like when found.
struct line_end {
    int fd = -1;
    bool is_terminal = false;
    termios saved_mode{};
    int saved_flags = -1;
};

struct real_line_state {
    bool open = false;
    bool owns_fd = false;   // opened from a device path: closed again at close
    line_end in;            // bytes from the caller
    line_end out;           // bytes to the caller (the same descriptor except for stdio)
    bool modem_lines = false;  // TIOCMGET works: DCD, DTR, RTS and CTS are real
    int saved_modem = 0;       // DTR and RTS as found, given back at close
    bool gone = false;         // the other end went away
    bool dtr_hung_up = false;  // DTR lowered on a line without modem lines
    // The options: the caller's bytes pass the telnet filter, the probe's (auto) and the
    // utf-8 one; the door's bytes the utf-8 or code page 437 filter, then the telnet one.
    bool telnet_on = false;
    bool utf8_on = false;
    bool probe_on = false;
    bool can_visible = false;  // code page 437 to a terminal where CAN moves nothing
    line_telnet telnet;
    line_probe probe;
    line_utf8 utf8;
    line_escape screen;  // the door's escape sequences on a line without utf-8
    // Without options the pending bytes go out as they are: raw_ready of them are known to
    // hold no screen clear, and after them ESC [H is due when home_due.
    int raw_ready = 0;
    bool home_due = false;
    // The door's bytes not sent yet (code page 437 on a line with options): pending_start
    // up to pending_end.
    uint8_t pending[line_buffer_size];
    int pending_start = 0;
    int pending_end = 0;
    // Converted output and protocol answers the endpoint has not taken yet, sent first.
    std::string queued;
    size_t queued_sent = 0;
    bool output_paused = false;  // the caller's XOFF pauses the pending bytes
    // Output is left (the kit's wait sends it before it blocks), and the endpoint had no
    // room for it at the last send (a wait also wakes when there is room).
    bool output_left = false;
    bool output_refused = false;
    int64_t output_tried_ms = 0;  // when a read last sent what is left, or output was first left
    std::string converted;  // scratch buffers, kept to spare an allocation per call
    std::string keys;
    std::string decoded;
    // The caller's bytes read while the line opened, and those the filters gave beyond what a
    // read could take; the door reads them first.
    std::string early;
    std::string terminal;  // what the line found out about the caller's terminal
};

real_line_state real;

void keep_as_found(line_end& end) {
    end.saved_flags = fcntl(end.fd, F_GETFL);
    end.is_terminal = isatty(end.fd) && tcgetattr(end.fd, &end.saved_mode) == 0;
}

// Raw 8-bit: every byte value passes both ways; the speed stays as found (cfmakeraw
// leaves it alone). Non-blocking so that a full line never stops the door.
void make_raw(const line_end& end, bool modem_lines) {
    if (end.saved_flags >= 0) fcntl(end.fd, F_SETFL, end.saved_flags | O_NONBLOCK);
    if (!end.is_terminal) return;
    termios raw = end.saved_mode;
    cfmakeraw(&raw);
    raw.c_iflag |= IGNBRK | IGNPAR;  // a break, or a byte with a framing error, is dropped
    raw.c_cflag |= CREAD;            // a device found with its receiver off still receives
    // The driver watches DCD itself; the kernel must not hang the device up when it drops,
    // or the modem could no longer be told to hang up and go off hook.
    if (modem_lines) raw.c_cflag |= CLOCAL;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(end.fd, TCSANOW, &raw);
}

bool send_output(bool door_bytes_too = true);
bool usable();

// How long closing, hanging up or leaving waits for output still to send (the caller not
// reading).
constexpr int close_send_wait_ms = 1000;

// Sends what is left, waiting for room at most max_ms; also from a signal handler on the way
// out (write and poll are plain system calls; the conversion reuses reserved buffers). Output
// the caller paused is not waited for: the endpoint has room for it all along.
void drain_output(int max_ms) {
    if (!real.open) return;
    int64_t until = host_monotonic_ms() + max_ms;
    while (!send_output() && usable() && real.output_refused) {
        int64_t left = until - host_monotonic_ms();
        if (left <= 0) break;
        pollfd p = {real.out.fd, POLLOUT, 0};
        if (poll(&p, 1, int(left)) <= 0 || !(p.revents & POLLOUT)) break;
    }
}

// Hanging up, closing and leaving send what is left even while the caller has paused output.
void send_before_leaving() {
    real.output_paused = false;
    drain_output(close_send_wait_ms);
}

void give_back(const line_end& end) {
    if (end.fd < 0) return;
    if (end.is_terminal) tcsetattr(end.fd, TCSANOW, &end.saved_mode);
    if (end.saved_flags >= 0) fcntl(end.fd, F_SETFL, end.saved_flags);
}

// Registered with the process: runs on every way out, also from a signal handler
// (tcsetattr, fcntl and ioctl are plain system calls).
void restore_line() {
    if (!real.open) return;
    send_before_leaving();
    if (real.modem_lines) {
        int raise = real.saved_modem & (TIOCM_DTR | TIOCM_RTS);
        int lower = ~real.saved_modem & (TIOCM_DTR | TIOCM_RTS);
        if (raise) ioctl(real.in.fd, TIOCMBIS, &raise);
        if (lower) ioctl(real.in.fd, TIOCMBIC, &lower);
    }
    give_back(real.out);
    if (real.in.fd != real.out.fd) give_back(real.in);
}

bool has_modem_lines(int fd, int* bits) { return ioctl(fd, TIOCMGET, bits) == 0; }

bool parse_fd(const char* text, int* fd) {
    if (std::strncmp(text, "fd:", 3) != 0) return false;
    char* end = nullptr;
    errno = 0;
    long n = std::strtol(text + 3, &end, 10);
    if (end == text + 3 || *end != '\0' || errno != 0 || n < 0 || n > 65535) return false;
    *fd = int(n);
    return true;
}

void filter_one_read(int max, int* raw_count, std::string& out);

// Why the last open failed, one line naming the variable.
std::string line_open_error;

// Standard input or output as the caller's line: open, and no directory (which poll() finds
// readable for ever). Pipes and files are a host's or a script's way to give the caller.
bool usable_stdio(const char* name, int fd, const char* which) {
    struct stat st;
    if (fcntl(fd, F_GETFD) < 0 || fstat(fd, &st) != 0) {
        line_open_error = std::string(name) + ": standard " + which + " is not open";
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        line_open_error = std::string(name) + ": standard " + which + " is a directory";
        return false;
    }
    return true;
}

// How long opening waits for the client's answers to DO NAWS and DO TTYPE, so that its
// screen rows are known from the start; a client that answers neither way costs this once.
constexpr int window_wait_ms = 500;

// What the caller sends while the line opens is kept up to this much (typing is far
// below it); a flood beyond it ends the wait and stays with the endpoint for the door.
constexpr size_t early_limit = 4096;

// Reads the client's first answers (the telnet negotiation, the probe's); what it typed
// meanwhile is kept for the door.
void wait_for_answers() {
    int64_t window_until = host_monotonic_ms() + window_wait_ms;
    while (usable()) {
        int64_t now = host_monotonic_ms();
        bool window_waits = real.telnet_on && !(real.telnet.window_settled && real.telnet.types_settled) &&
                            now < window_until;
        bool probe_waits = real.probe_on && !line_probe_settled(real.probe, now);
        if ((!window_waits && !probe_waits) || real.early.size() >= early_limit) break;
        int64_t until = window_waits ? window_until : real.probe.deadline_ms;
        if (probe_waits && real.probe.deadline_ms < until) until = real.probe.deadline_ms;
        pollfd p = {real.in.fd, POLLIN, 0};
        int ready = poll(&p, 1, int(until - now));
        if (ready < 0 && errno == EINTR && !host_hangup_signalled()) continue;
        if (ready < 0) break;  // the caller gone, or told to end: the door sees it next
        if (ready == 0) continue;
        int raw_count = 0;
        std::string bytes;
        int room = int(early_limit - real.early.size());
        filter_one_read(room < read_chunk ? room : read_chunk, &raw_count, bytes);
        real.early += bytes;
    }
}

// The auto charset decided: what was typed meanwhile is decoded as the terminal sent it.
void settle_charset() {
    std::string keys;
    line_probe_finish(real.probe, real.queued, keys);
    real.early += keys;
    real.utf8_on = line_probe_utf8(real.probe);
    real.can_visible = !real.utf8_on && !line_probe_can_moves(real.probe);
    if (real.utf8_on && !real.early.empty()) {
        std::string typed;
        line_utf8_from_caller(real.utf8, reinterpret_cast<const uint8_t*>(real.early.data()), int(real.early.size()),
                              typed);
        real.early = typed;
    }
}

// One line for the logs on a line that names any option: the charset and how it was chosen
// (named on the line, asked, or the default), the window, the terminal types. A line without
// options names nothing, so that its logs read as they always have.
void describe_terminal(const host_line_setting& setting) {
    real.terminal.clear();
    if (!setting.telnet && !setting.utf8 && !setting.cp437 && !setting.charset_auto && !setting.can_caret) return;
    real.terminal = real.utf8_on ? "terminal utf-8" : "terminal cp437";
    if (setting.charset_auto) {
        if (!line_probe_answered(real.probe)) real.terminal += " (no answer)";
    } else {
        real.terminal += setting.utf8 || setting.cp437 ? " (set)" : " (default)";
    }
    if (real.can_visible) real.terminal += ", CAN as ^";
    if (real.telnet_on && real.telnet.columns > 0 && real.telnet.rows > 0)
        real.terminal += ", " + std::to_string(real.telnet.columns) + "x" + std::to_string(real.telnet.rows);
    for (int i = 0; real.telnet_on && i < real.telnet.type_count; i++)
        real.terminal += (i == 0 ? ", " : "/") + real.telnet.types[i];
}

bool real_open(int port) {
    if (real.open) return true;
    real = real_line_state();
    std::signal(SIGPIPE, SIG_IGN);  // a closed socket must not end the door

    char name[16];
    std::snprintf(name, sizeof name, "LINTEL_COM%d", port);
    host_line_setting setting;
    line_open_error.clear();
    if (!host_line_parse_setting(name, host_getenv(name), &setting, &line_open_error)) return false;
    const char* endpoint = setting.endpoint.empty() ? "stdio" : setting.endpoint.c_str();

    int fd = -1;
    if (std::strcmp(endpoint, "stdio") == 0) {
        if (!usable_stdio(name, STDIN_FILENO, "input") || !usable_stdio(name, STDOUT_FILENO, "output")) return false;
        real.in.fd = STDIN_FILENO;
        real.out.fd = STDOUT_FILENO;
    } else if (parse_fd(endpoint, &fd)) {
        std::string descriptor = "descriptor " + std::to_string(fd);
        struct stat st;
        if (fcntl(fd, F_GETFD) < 0 || fstat(fd, &st) != 0) {
            line_open_error = std::string(name) + ": " + descriptor + " is not open";
            return false;
        }
        if (!S_ISSOCK(st.st_mode) && !isatty(fd)) {
            line_open_error = std::string(name) + ": " + descriptor + " is no terminal or socket";
            return false;
        }
        real.in.fd = real.out.fd = fd;
    } else {
        // O_NOCTTY: a pty must never become our controlling terminal, or the caller's
        // hang-up would kill the door with SIGHUP before it could save anything.
        do fd = ::open(endpoint, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            line_open_error = std::string(name) + ": cannot open " + endpoint + ": " + std::strerror(errno);
            return false;
        }
        // A path names a serial device or a pseudo-terminal; anything else carries no call.
        if (!isatty(fd)) {
            ::close(fd);
            line_open_error = std::string(name) + ": " + endpoint + " is no terminal";
            return false;
        }
        real.in.fd = real.out.fd = fd;
        real.owns_fd = true;
    }
    keep_as_found(real.in);
    if (real.out.fd != real.in.fd) keep_as_found(real.out);
    else real.out = real.in;
    int modem = 0;
    real.modem_lines = has_modem_lines(real.in.fd, &modem);
    real.saved_modem = modem;

    real.open = true;
    host_add_restore(restore_line);  // the process keeps each procedure once
    make_raw(real.in, real.modem_lines);
    // stdio: standard output is often the same terminal, whose CLOCAL must then stay.
    int out_modem = 0;
    if (real.out.fd != real.in.fd) make_raw(real.out, has_modem_lines(real.out.fd, &out_modem));

    real.utf8_on = setting.utf8;
    real.can_visible = setting.can_caret;
    // Room for a converted chunk, so that sending on the way out allocates nothing.
    real.queued.reserve(4 * write_chunk);
    real.converted.reserve(4 * write_chunk);
    if (setting.telnet)
        real.telnet_on = line_telnet_start(real.telnet, real.queued,
                                           setting.telnet_passive ? line_telnet_mode::passive
                                                                  : line_telnet_mode::negotiate);
    if (setting.charset_auto) {
        real.probe_on = true;
        line_probe_start(real.probe, host_monotonic_ms(), real.queued);
    }
    send_output();
    wait_for_answers();
    if (real.probe_on) {
        settle_charset();
        send_output();
    }
    describe_terminal(setting);
    return true;
}

void real_close() {
    if (!real.open) return;
    restore_line();  // sends what is left first
    if (real.owns_fd) ::close(real.in.fd);
    line_telnet_end(real.telnet);
    real = real_line_state();
}

bool is_hang_up_error(int e) {
    return e == EIO || e == ECONNRESET || e == EPIPE || e == ENOTCONN || e == EBADF ||
           e == ESHUTDOWN || e == ETIMEDOUT;
}

bool usable() { return real.open && !real.gone && !real.dtr_hung_up; }

// Whether the door's bytes are converted on the way out, and the caller's on the way in.
bool output_filtered() { return real.telnet_on || real.utf8_on || real.can_visible; }
bool input_filtered() { return real.telnet_on || real.utf8_on || real.probe_on; }

int pending_count() { return real.pending_end - real.pending_start; }

// Notes what is left after a send or a write, and whether the endpoint refused it; the time
// output was first left starts the reads' limit below.
void note_output(bool left, bool refused) {
    if (left && !real.output_left) real.output_tried_ms = host_coarse_ms();
    real.output_left = left;
    real.output_refused = refused && left;
}

enum class send_result { all_sent, full, gone };

// Writes bytes as far as the endpoint takes them; *sent counts what it took.
send_result send_bytes(const uint8_t* bytes, size_t count, size_t* sent) {
    while (*sent < count) {
        ssize_t n = ::write(real.out.fd, bytes + *sent, count - *sent);
        if (n > 0) *sent += size_t(n);
        else if (n < 0 && errno == EINTR) continue;
        else if (n < 0 && is_hang_up_error(errno)) return send_result::gone;
        else return send_result::full;
    }
    return send_result::all_sent;
}

void convert_for_caller(const uint8_t* bytes, int count);

// Sends what is queued, then (unless only the queued answers are due) the door's pending bytes,
// converted a chunk at a time on a line with options, as far as the endpoint takes them;
// true when nothing is left.
bool send_output(bool door_bytes_too) {
    send_result result = send_result::all_sent;
    while (usable()) {
        if (real.queued_sent < real.queued.size()) {
            result = send_bytes(reinterpret_cast<const uint8_t*>(real.queued.data()), real.queued.size(),
                                &real.queued_sent);
            if (result != send_result::all_sent) break;
            real.queued.clear();
            real.queued_sent = 0;
        }
        int count = pending_count();
        if (count == 0 || !door_bytes_too || real.output_paused) break;
        if (output_filtered()) {
            int n = count < write_chunk ? count : write_chunk;
            convert_for_caller(real.pending + real.pending_start, n);
            real.pending_start += n;
            continue;
        }
        if (real.raw_ready == 0 && !real.home_due)
            real.raw_ready = line_clear_span(real.screen, real.pending + real.pending_start, count, &real.home_due);
        size_t sent = 0;
        result = send_bytes(real.pending + real.pending_start, size_t(real.raw_ready), &sent);
        real.pending_start += int(sent);
        real.raw_ready -= int(sent);
        if (result != send_result::all_sent) break;
        if (real.home_due) {
            real.queued += "\x1b[H";
            real.home_due = false;
        }
    }
    if (result == send_result::gone) real.gone = true;
    if (!usable()) {
        // Nothing more can be sent.
        real.queued.clear();
        real.queued_sent = 0;
        real.pending_start = real.pending_end;
        real.raw_ready = 0;
        real.home_due = false;
    }
    if (pending_count() == 0) real.pending_start = real.pending_end = 0;
    bool left = pending_count() > 0 || real.queued_sent < real.queued.size();
    note_output(left, result == send_result::full);
    return !left;
}

// Answers the protocol owes beyond this are dropped: only a client that floods requests
// and never reads gets that far, and what is queued must stay bounded.
constexpr size_t queued_answers_limit = 64 * 1024;


// A read that the filters swallow whole (telnet commands, invalid UTF-8) goes on reading, up to
// this many bytes a call, so that such bytes cost no wait each: a caller who sends them and
// hangs up is gone as soon as after any hang-up.
constexpr int swallowed_read_limit = 64 * 1024;

// One read of at most max bytes through the filters, their bytes appended to out; in
// *raw_count how many the endpoint gave (0 = nothing waiting).
void filter_one_read(int max, int* raw_count, std::string& out) {
    uint8_t raw[read_chunk];
    ssize_t n = ::read(real.in.fd, raw, size_t(max < read_chunk ? max : read_chunk));
    *raw_count = n > 0 ? int(n) : 0;
    if (n <= 0) {
        if (n == 0 || is_hang_up_error(errno)) real.gone = true;
        return;
    }
    const uint8_t* data = raw;
    size_t size = size_t(n);
    if (real.telnet_on) {
        real.converted.clear();
        std::string answers;
        line_telnet_from_caller(real.telnet, data, int(size), real.converted, answers);
        if (!answers.empty() && real.queued.size() < queued_answers_limit) {
            real.queued += answers;
            send_output(false);  // the door's own bytes go at its next wait
        }
        data = reinterpret_cast<const uint8_t*>(real.converted.data());
        size = real.converted.size();
    }
    if (real.probe_on && line_probe_filtering(real.probe, host_monotonic_ms())) {
        real.keys.clear();
        line_probe_from_caller(real.probe, data, int(size), host_monotonic_ms(), real.keys);
        data = reinterpret_cast<const uint8_t*>(real.keys.data());
        size = real.keys.size();
    }
    if (real.utf8_on) {
        line_utf8_from_caller(real.utf8, data, int(size), out);
        return;
    }
    out.append(reinterpret_cast<const char*>(data), size);
}

int filtered_read(uint8_t* bytes, int max) {
    if (max > read_chunk) max = read_chunk;
    for (int taken = 0; taken < swallowed_read_limit && usable();) {
        int raw_count = 0;
        real.decoded.clear();
        filter_one_read(max, &raw_count, real.decoded);
        int n = int(real.decoded.size());
        // The probe's filter may give back a sequence begun in an earlier read: what does
        // not fit is read next (nothing else is waiting then, or this read would not be).
        if (n > max) {
            real.early.append(real.decoded, size_t(max), std::string::npos);
            n = max;
        }
        if (n > 0) std::memcpy(bytes, real.decoded.data(), size_t(n));
        // A short read took all that was waiting.
        if (n > 0 || raw_count < max) return n;
        taken += raw_count;
    }
    return 0;
}

void convert_for_caller(const uint8_t* bytes, int count) {
    std::string& out = real.telnet_on ? real.converted : real.queued;
    if (real.telnet_on) real.converted.clear();
    if (real.utf8_on) line_utf8_to_caller(real.utf8, bytes, count, out);
    else line_cp437_to_caller(real.screen, bytes, count, real.can_visible, out);
    if (real.telnet_on)
        line_telnet_to_caller(real.telnet, reinterpret_cast<const uint8_t*>(real.converted.data()),
                              int(real.converted.size()), real.queued);
}

// Output the door left goes at its next wait; a caller whose bytes never stop (a flood of
// keys or of probe answers) keeps the door from ever waiting, so its reads also send what is
// left once it has waited this long, as a UART sends while the program reads.
constexpr int64_t output_left_limit_ms = 20;

void send_output_left_too_long() {
    if (!real.output_left) return;
    int64_t now = host_coarse_ms();
    if (now - real.output_tried_ms < output_left_limit_ms) return;
    real.output_tried_ms = now;
    send_output();
}

int real_read(uint8_t* bytes, int max) {
    if (!usable() || max <= 0) return 0;
    send_output_left_too_long();
    if (!usable()) return 0;
    if (!real.early.empty()) {
        int n = int(real.early.size()) < max ? int(real.early.size()) : max;
        std::memcpy(bytes, real.early.data(), size_t(n));
        real.early.erase(0, size_t(n));
        return n;
    }
    if (input_filtered()) return filtered_read(bytes, max);
    ssize_t n = ::read(real.in.fd, bytes, size_t(max));
    if (n > 0) return int(n);
    if (n == 0 || is_hang_up_error(errno)) real.gone = true;  // end of file: the caller left
    return 0;
}

// Takes the door's bytes into the transmit buffer; only a full buffer costs a system call,
// which sends what is pending to make room.
int real_write(const uint8_t* bytes, int count) {
    if (!usable() || count <= 0) return 0;
    if (count > line_buffer_size - pending_count()) send_output();
    if (!usable()) return 0;
    int room = line_buffer_size - pending_count();
    int n = count < room ? count : room;
    if (n == 0) return 0;
    if (real.pending_end + n > line_buffer_size) {
        std::memmove(real.pending, real.pending + real.pending_start, size_t(pending_count()));
        real.pending_end -= real.pending_start;
        real.pending_start = 0;
    }
    std::memcpy(real.pending + real.pending_end, bytes, size_t(n));
    real.pending_end += n;
    note_output(true, real.output_refused);
    return n;
}

bool real_send_left(int max_ms) {
    if (!real.open) return true;
    if (max_ms <= 0) return send_output();
    drain_output(max_ms);
    return !real.output_left;
}

bool real_waiting_for_room() { return real.output_refused; }

void real_drop_output() {
    if (!real.open) return;
    real.pending_start = real.pending_end = 0;
    real.raw_ready = 0;
    real.home_due = false;
    note_output(real.queued_sent < real.queued.size(), real.output_refused);
}

// The door's next wait sends what was paused.
void real_pause_output(bool on) {
    if (real.open) real.output_paused = on;
}

// Waits for events on fd, sending what is left whenever the endpoint has room meanwhile; a
// hang-up or error marks the line gone.
bool wait_on(int fd, short events, int timeout_ms) {
    if (timeout_ms < 0) timeout_ms = 0;
    int64_t until = host_monotonic_ms() + timeout_ms;
    for (;;) {
        send_output();
        if (!usable()) return false;
        pollfd p[2] = {{fd, events, 0}, {real.out.fd, POLLOUT, 0}};
        bool also_room = real.output_refused && !(fd == real.out.fd && (events & POLLOUT));
        int ready = poll(p, also_room ? 2 : 1, timeout_ms);
        if (ready <= 0) return false;
        if (p[0].revents & events) return true;
        if (p[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            real.gone = true;
            return false;
        }
        if (!(p[1].revents & POLLOUT)) {
            if (p[1].revents & (POLLHUP | POLLERR | POLLNVAL)) real.gone = true;
            return false;
        }
        // Room for what is left: send it and wait on for the rest of the time.
        int64_t left = until - host_monotonic_ms();
        if (left <= 0) return false;
        timeout_ms = int(left);
    }
}

// The buffer takes more at once while it has room; when full, waits for the endpoint.
bool real_wait_writable(int timeout_ms) {
    send_output();
    if (!usable()) return false;
    if (pending_count() < line_buffer_size) return true;
    if (!wait_on(real.out.fd, POLLOUT, timeout_ms)) return false;
    send_output();
    return usable();
}
bool real_wait_readable(int timeout_ms) {
    if (usable() && !real.early.empty()) return true;
    return wait_on(real.in.fd, POLLIN, timeout_ms);
}

// What reads and writes have found so far; carrier() also asks the descriptor.
bool real_alive() { return usable(); }

// A hang-up with nothing left to read: poll() says so at once without reading.
void look_for_hang_up() {
    if (!usable()) return;
    pollfd p = {real.in.fd, POLLIN, 0};
    if (poll(&p, 1, 0) > 0 && !(p.revents & POLLIN) && (p.revents & (POLLHUP | POLLERR | POLLNVAL)))
        real.gone = true;
}

int modem_bits() {
    int bits = 0;
    if (ioctl(real.in.fd, TIOCMGET, &bits) != 0) return 0;
    return bits;
}

// The look costs a poll(): it runs at most this often, and at once when the door's own wait
// saw the line hang up.
constexpr int64_t hang_up_look_interval_ms = 20;
int64_t last_hang_up_look_ms = 0;

bool real_carrier() {
    int64_t now = host_monotonic_ms();
    if (host_wait_hung_up(host_wait_line_slot) || now - last_hang_up_look_ms >= hang_up_look_interval_ms ||
        now < last_hang_up_look_ms) {
        last_hang_up_look_ms = now;
        look_for_hang_up();
    }
    if (!usable() || host_hangup_signalled()) return false;
    return !real.modem_lines || (modem_bits() & TIOCM_CD) != 0;
}

bool real_cts() {
    if (!real.open || !real.modem_lines) return true;
    return (modem_bits() & TIOCM_CTS) != 0;
}

void set_modem_bit(int bit, bool on) { ioctl(real.in.fd, on ? TIOCMBIS : TIOCMBIC, &bit); }

void real_set_dtr(bool on) {
    if (!real.open) return;
    if (!on) send_before_leaving();  // what the door sent goes before the hang-up
    if (real.modem_lines) set_modem_bit(TIOCM_DTR, on);
    else if (!on) real.dtr_hung_up = true;  // no modem to hang up: the line ends here
}

void real_set_rts(bool on) {
    if (real.open && real.modem_lines) set_modem_bit(TIOCM_RTS, on);
}

int real_input_fd() { return usable() ? real.in.fd : -1; }
int real_output_fd() { return usable() ? real.out.fd : -1; }
int real_caller_rows() { return real.telnet_on ? real.telnet.rows : 0; }
const char* real_terminal() { return real.terminal.c_str(); }
const char* real_open_error() { return line_open_error.c_str(); }

}  // namespace

const host_line_device host_line_real = {
    real_open, real_close, real_read, real_write, real_send_left, real_waiting_for_room,
    real_wait_writable, real_wait_readable,
    real_alive, real_carrier, real_cts, real_set_dtr, real_set_rts, real_input_fd, real_output_fd,
    real_caller_rows, real_drop_output, real_pause_output, real_terminal, real_open_error,
};
host_line_device host_line = host_line_real;

namespace {

// The options a LINTEL_COMn value may carry after its endpoint.
enum class line_option { telnet, telnet_passive, utf8, cp437, charset_auto, can_caret };
struct line_option_name {
    std::string_view name;
    line_option option;
};
constexpr line_option_name line_options[] = {
    {"telnet", line_option::telnet},          {"telnet=passive", line_option::telnet_passive},
    {"utf-8", line_option::utf8},             {"cp437", line_option::cp437},
    {"auto", line_option::charset_auto},      {"can=^", line_option::can_caret},
};

}  // namespace

bool host_line_parse_setting(std::string_view variable, std::string_view value, host_line_setting* setting,
                             std::string* error) {
    *setting = host_line_setting();
    size_t comma = value.find(',');
    setting->endpoint = std::string(value.substr(0, comma));
    bool named[std::size(line_options)] = {};
    while (comma != std::string_view::npos) {
        value.remove_prefix(comma + 1);
        comma = value.find(',');
        std::string_view word = value.substr(0, comma);
        const line_option_name* found = nullptr;
        for (const line_option_name& o : line_options)
            if (o.name == word) found = &o;
        if (!found) {
            *error = std::string(variable) + ": unknown option \"" + std::string(word) +
                     "\" (the options are telnet, telnet=passive, utf-8, cp437, auto and can=^)";
            return false;
        }
        named[size_t(found->option)] = true;
    }
    auto both = [&](line_option a, line_option b) {
        if (!named[size_t(a)] || !named[size_t(b)]) return false;
        *error = std::string(variable) + ": options \"" + std::string(line_options[size_t(a)].name) + "\" and \"" +
                 std::string(line_options[size_t(b)].name) + "\" cannot both be given";
        return true;
    };
    if (both(line_option::utf8, line_option::cp437) || both(line_option::telnet, line_option::telnet_passive))
        return false;
    setting->telnet = named[size_t(line_option::telnet)] || named[size_t(line_option::telnet_passive)];
    setting->telnet_passive = named[size_t(line_option::telnet_passive)];
    setting->utf8 = named[size_t(line_option::utf8)];
    setting->cp437 = named[size_t(line_option::cp437)];
    setting->charset_auto =
        named[size_t(line_option::charset_auto)] && !setting->utf8 && !named[size_t(line_option::cp437)];
    // What auto finds on a terminal where CAN moves nothing, given on: a helper that asked the
    // terminal before the door (rzdrop's name step) passes it on with the charset it found.
    setting->can_caret = named[size_t(line_option::can_caret)] && !setting->utf8 && !setting->charset_auto;
    return true;
}

bool host_line_on_stdio(int port) {
    char name[16];
    std::snprintf(name, sizeof name, "LINTEL_COM%d", port);
    // The endpoint alone decides: with a wrong option the line stays shut, yet the caller's
    // terminal is still standard input and output and must not become the sysop's console.
    std::string_view value = host_getenv(name);
    std::string_view endpoint = value.substr(0, value.find(','));
    return endpoint.empty() || endpoint == "stdio";
}

void reset_host_line() {
    real_close();
    line_open_error.clear();
    last_hang_up_look_ms = 0;
    host_line = host_line_real;
}
