// The host terminal behind the local console: the choice of terminal, curses taken and given
// back on every way out (and to a shell), and the key queue the terminal's keys go into.
// Drawing is host_screen, the key sequences host_keys.
#define NCURSES_WIDECHAR 1
#include "platform/host_console.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/host_clock.h"
#include "platform/host_env.h"
#include "platform/host_keys.h"
#include "platform/host_line.h"
#include "platform/host_process.h"
#include "platform/host_screen.h"
#include "platform/host_wait.h"

// ---- state ----

static host_console_mode mode = host_console_mode::none;
static bool prepared = false;        // the real prepare chose the mode (tests keep none unprepared)
static bool curses_active = false;   // between newterm and the final endwin
static bool suspended = false;       // a shell has the terminal
static bool restore_registered = false;
static SCREEN* term_screen = nullptr;
static FILE* term_in = nullptr;
static FILE* term_out = nullptr;
static int term_in_fd = -1;
static int device_fd = -1;

// Decoded PC key bytes, oldest first. 256 bytes hold more keys than a PC's 15-key buffer;
// keys beyond that are dropped as a full BIOS buffer drops them.
static constexpr int key_queue_size = 256;
static uint8_t key_queue[key_queue_size];
static int key_head = 0, key_count = 0;

static uint32_t keys_pushed = 0;  // every key ever queued; tells the wait what is new
static uint32_t keys_seen = 0;    // keys_pushed at the wait's last check

static void push_key(uint8_t b) {
    if (key_count == key_queue_size) return;
    key_queue[(key_head + key_count) % key_queue_size] = b;
    key_count++;
    keys_pushed++;
}
static void push_extended(uint8_t scan) {
    if (key_count + 2 > key_queue_size) return;  // both bytes or none
    push_key(0);
    push_key(scan);
}

void host_console_queue_key(uint8_t byte) { push_key(byte); }

void host_console_feed_keys(std::string_view bytes) {
    for (char c : bytes) push_key(uint8_t(c));
}

int host_console_next_key() {
    if (key_count == 0) return -1;
    uint8_t b = key_queue[key_head];
    key_head = (key_head + 1) % key_queue_size;
    key_count--;
    return b;
}

host_console_mode host_console_current_mode() { return mode; }

bool host_console_unseen() { return prepared && mode == host_console_mode::none; }

int host_console_terminal_fd() {
    if (mode == host_console_mode::tty) return 0;
    if (mode == host_console_mode::device) return device_fd;
    return -1;
}

// ---- reading keys ----

static host_key_decoder key_decoder;

static void queue_keys(const host_key_output& out) {
    for (int i = 0; i < out.count; i++) {
        const host_pc_key& key = out.keys[i];
        if (key.kind == host_pc_kind::extended) push_extended(key.code);
        else if (key.kind == host_pc_kind::plain) push_key(key.code);
    }
}

// True when the terminal has input within timeout_ms.
static bool terminal_readable(int timeout_ms) {
    host_line.send_left(0);
    pollfd p{term_in_fd, POLLIN, 0};
    return poll(&p, 1, timeout_ms) > 0 && (p.revents & POLLIN);
}

// Reads everything the terminal has into the key queue; curses gives characters (UTF-8
// decoded) and the resize, the key table makes PC keys of them. After an ESC it waits on the
// terminal alone, up to the time-out, for the rest of a sequence.
static void pump_terminal_keys() {
    if (!curses_active || suspended) return;
    for (;;) {
        host_key_output out;
        wint_t c;
        int r = wget_wch(stdscr, &c);
        if (r == ERR) {
            int left = host_keys_time_left(key_decoder, host_monotonic_ms());
            if (left < 0) return;
            if (left > 0 && terminal_readable(left)) continue;
            host_keys_settle(key_decoder, out);
            queue_keys(out);
            if (key_decoder.pending_count == 0) return;
            continue;
        }
        if (r == KEY_CODE_YES) {
            if (int(c) == KEY_RESIZE) host_screen_redraw_all();
            continue;
        }
        host_keys_feed(key_decoder, char32_t(c), host_monotonic_ms(), out);
        queue_keys(out);
    }
}

bool host_console_key_ready() {
    host_console.read_keys();
    return key_count > 0;
}

bool host_console_keys_queued() { return key_count > 0; }

// The wait's check: true only when keys arrived since the last check, so that a wait whose
// caller leaves a key unread (it is for get_key) blocks instead of returning again and again.
static bool new_keys_arrived() {
    host_console.read_keys();
    bool arrived = keys_pushed != keys_seen;
    keys_seen = keys_pushed;
    return arrived;
}

// ---- taking and giving back the terminal ----

static void restore_terminal();

// Glyphs are sent as UTF-8: the character type follows the environment when that is UTF-8,
// else the C.UTF-8 locale is used (a terminal that cannot show it still gets the ASCII part).
static void use_utf8_characters() {
    setlocale(LC_CTYPE, "");
    const char* codeset = nl_langinfo(CODESET);
    if (!codeset || std::strcmp(codeset, "UTF-8") != 0) setlocale(LC_CTYPE, "C.UTF-8");
}

static bool start_curses(int in_fd, int out_fd) {
    use_utf8_characters();
    int in_copy = dup(in_fd), out_copy = dup(out_fd);
    if (in_copy < 0 || out_copy < 0) {
        if (in_copy >= 0) close(in_copy);
        if (out_copy >= 0) close(out_copy);
        return false;
    }
    fcntl(in_copy, F_SETFD, FD_CLOEXEC);
    fcntl(out_copy, F_SETFD, FD_CLOEXEC);
    term_in = fdopen(in_copy, "r");
    term_out = fdopen(out_copy, "w");
    if (!term_in || !term_out) return false;
    term_screen = newterm(nullptr, term_out, term_in);
    if (!term_screen) return false;
    set_term(term_screen);
    curses_active = true;
    term_in_fd = in_copy;
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    // The key table decodes sequences, not curses; and a key typed during drawing must not
    // hold the drawing back.
    keypad(stdscr, FALSE);
    typeahead(-1);
    meta(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    scrollok(stdscr, FALSE);
    leaveok(stdscr, FALSE);
    host_screen_start();
    key_decoder = host_key_decoder{};
    host_wait_watch(host_wait_keyboard_slot, term_in_fd, new_keys_arrived);
    return true;
}

static int terminal_rows(int fd) {
    struct winsize ws;
    if (ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0) return ws.ws_row;
    return 25;
}

static void register_restore() {
    if (restore_registered) return;
    restore_registered = true;
    host_add_restore(restore_terminal);
    // Also an exit that does not pass through the restore procedures gives the terminal back.
    static bool at_exit_registered = false;
    if (!at_exit_registered) at_exit_registered = std::atexit(restore_terminal) == 0;
}

static int real_prepare() {
    prepared = true;
    host_wait_watch(host_wait_keyboard_slot, -1, new_keys_arrived);
    std::string_view choice = host_getenv("LINTEL_CONSOLE");
    if (choice == "none") {
        mode = host_console_mode::none;
        return 0;
    }
    if (choice.empty()) {
        if (!isatty(0) || !isatty(1)) {
            mode = host_console_mode::none;
            return 0;
        }
        mode = host_console_mode::deferred;
        register_restore();
        return terminal_rows(1);
    }
    if (choice == "tty") {
        mode = host_console_mode::tty;
        register_restore();
        if (!start_curses(0, 1)) {
            mode = host_console_mode::none;
            return 0;
        }
        return LINES;
    }
    std::string path(choice);
    device_fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (device_fd < 0) {
        std::fprintf(stderr, "LINTEL_CONSOLE: cannot open %s; the local screen is not shown\n", path.c_str());
        mode = host_console_mode::none;
        return 0;
    }
    mode = host_console_mode::device;
    register_restore();
    if (!start_curses(device_fd, device_fd)) {
        mode = host_console_mode::none;
        return 0;
    }
    return LINES;
}

static void real_attach(bool caller_on_stdio) {
    if (mode != host_console_mode::deferred) return;
    if (caller_on_stdio) {
        mode = host_console_mode::none;
        return;
    }
    mode = host_console_mode::tty;
    if (!start_curses(0, 1)) mode = host_console_mode::none;
    host_screen_redraw_all();
}

static void real_draw(const host_cell* cells, int rows, int cursor_x, int cursor_y, bool visible) {
    if (mode == host_console_mode::deferred) return host_screen_remember(cells, rows, cursor_x, cursor_y, visible);
    if (!curses_active || suspended) return;
    host_screen_draw(cells, rows, cursor_x, cursor_y, visible);
}

static void real_beep() {
    if (curses_active && !suspended) beep();
}

static void real_suspend() {
    if (!curses_active || suspended) return;
    def_prog_mode();
    endwin();
    suspended = true;
    // The terminal's normal screen shows what the door wrote last (the notice on how to
    // come back), as the shell starts below it.
    int fd = host_console_terminal_fd();
    if (fd == 0) fd = 1;
    if (fd >= 0) host_screen_write_rows_to_cursor(fd);
    // Keys typed before the shell wait in the queue; they must not wake the door's waits
    // while the shell has the keyboard.
    host_wait_watch(host_wait_keyboard_slot, -1, nullptr);
}

static void real_resume() {
    if (!curses_active || !suspended) return;
    reset_prog_mode();
    suspended = false;
    host_screen_redraw_all();
    host_wait_watch(host_wait_keyboard_slot, term_in_fd, new_keys_arrived);
}

// Before a deferred choice is settled only the kit's own messages are written (a usage
// text, an error report): they go to the terminal as they come, glyphs as UTF-8.
void host_console_write_through(std::string_view text) {
    if (mode != host_console_mode::deferred) return;
    host_screen_write_text(1, text);
}

// Also reached from the fatal-signal path: ends curses once and leaves the terminal as found.
static void restore_terminal() {
    if (curses_active) {
        curses_active = false;
        suspended = false;
        endwin();
        if (term_out) std::fflush(term_out);
    }
}

static void real_restore() { restore_terminal(); }

const host_console_device host_console_real = {
    real_prepare, real_attach, real_draw, real_beep, pump_terminal_keys, real_suspend, real_resume, real_restore,
};
host_console_device host_console = host_console_real;

void reset_host_console() {
    restore_terminal();
    host_console = host_console_real;
    mode = host_console_mode::none;
    prepared = false;
    key_head = key_count = 0;
    keys_pushed = keys_seen = 0;
    key_decoder = host_key_decoder{};
    reset_host_screen();
    restore_registered = false;
}
