// The host terminal behind the local console: curses drawing of the screen record with the
// 16 PC colours and code page 437 glyphs, PC key decoding into a key queue, the terminal
// handed to a shell and given back on every way out.
#define NCURSES_WIDECHAR 1
#include "platform/host_console.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/cp437.h"
#include "platform/host_env.h"
#include "platform/host_process.h"
#include "platform/host_wait.h"

// ---- state ----

static host_console_mode mode = host_console_mode::none;
static bool curses_active = false;   // between newterm and the final endwin
static bool suspended = false;       // a shell has the terminal
static bool restore_registered = false;
static SCREEN* term_screen = nullptr;
static FILE* term_in = nullptr;
static FILE* term_out = nullptr;
static int term_in_fd = -1;
static int device_fd = -1;
static bool sixteen_colors = false;
static bool redraw_all = true;

// What the host terminal shows now (or, before a deferred choice, the last drawn record).
static host_cell shown[host_console_max_rows][host_console_columns];
static int shown_rows = 0;
static int shown_top = 0;          // first screen row on the host's top line
static int shown_cursor_x = 0, shown_cursor_y = 0;
static bool shown_cursor_visible = true;

// Decoded PC key bytes, oldest first. 256 bytes hold more keys than a PC's 15-key buffer;
// keys beyond that are dropped as a full BIOS buffer drops them.
static constexpr int key_queue_size = 256;
static uint8_t key_queue[key_queue_size];
static int key_head = 0, key_count = 0;

static uint32_t keys_pushed = 0;  // every key ever queued; tells the wait what is new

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

int host_console_terminal_fd() {
    if (mode == host_console_mode::tty) return 0;
    if (mode == host_console_mode::device) return device_fd;
    return -1;
}

// ---- key decoding ----

struct curses_key_entry {
    int curses_key;
    uint8_t scan_code;
};
static constexpr curses_key_entry curses_key_table[] = {
    {KEY_UP, 0x48},   {KEY_DOWN, 0x50},  {KEY_LEFT, 0x4B},  {KEY_RIGHT, 0x4D},
    {KEY_HOME, 0x47}, {KEY_FIND, 0x47},  {KEY_A1, 0x47},    {KEY_END, 0x4F},
    {KEY_SELECT, 0x4F}, {KEY_C1, 0x4F},  {KEY_PPAGE, 0x49}, {KEY_A3, 0x49},
    {KEY_NPAGE, 0x51}, {KEY_C3, 0x51},   {KEY_IC, 0x52},    {KEY_DC, 0x53},
    {KEY_B2, 0x4C},   {KEY_BTAB, 0x0F},
};

// Alt with a letter: the PC scan code of the letter's key.
static constexpr uint8_t alt_letter_scan[26] = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
};

// Sequences of common terminals that a terminal description may lack (shifted function
// keys above all); bound only where the description leaves them free.
struct extra_key_entry {
    const char* sequence;
    int curses_key;
};
static const extra_key_entry extra_key_table[] = {
    {"\033OP", KEY_F(1)},       {"\033OQ", KEY_F(2)},       {"\033OR", KEY_F(3)},
    {"\033OS", KEY_F(4)},       {"\033[11~", KEY_F(1)},     {"\033[12~", KEY_F(2)},
    {"\033[13~", KEY_F(3)},     {"\033[14~", KEY_F(4)},     {"\033[15~", KEY_F(5)},
    {"\033[17~", KEY_F(6)},     {"\033[18~", KEY_F(7)},     {"\033[19~", KEY_F(8)},
    {"\033[20~", KEY_F(9)},     {"\033[21~", KEY_F(10)},
    {"\033[1;2P", KEY_F(13)},   {"\033[1;2Q", KEY_F(14)},   {"\033[1;2R", KEY_F(15)},
    {"\033[1;2S", KEY_F(16)},   {"\033[15;2~", KEY_F(17)},  {"\033[17;2~", KEY_F(18)},
    {"\033[18;2~", KEY_F(19)},  {"\033[19;2~", KEY_F(20)},  {"\033[20;2~", KEY_F(21)},
    {"\033[21;2~", KEY_F(22)},
    {"\033[A", KEY_UP},         {"\033[B", KEY_DOWN},       {"\033[C", KEY_RIGHT},
    {"\033[D", KEY_LEFT},       {"\033OA", KEY_UP},         {"\033OB", KEY_DOWN},
    {"\033OC", KEY_RIGHT},      {"\033OD", KEY_LEFT},       {"\033[H", KEY_HOME},
    {"\033OH", KEY_HOME},       {"\033[1~", KEY_HOME},      {"\033[F", KEY_END},
    {"\033OF", KEY_END},        {"\033[4~", KEY_END},       {"\033[5~", KEY_PPAGE},
    {"\033[6~", KEY_NPAGE},     {"\033[2~", KEY_IC},        {"\033[3~", KEY_DC},
};

static void decode_function_key(int key) {
    if (key >= KEY_F(1) && key <= KEY_F(10)) return push_extended(uint8_t(0x3B + key - KEY_F(1)));
    if (key >= KEY_F(13) && key <= KEY_F(22)) return push_extended(uint8_t(0x54 + key - KEY_F(13)));
    if (key == KEY_F(11)) return push_extended(0x85);
    if (key == KEY_F(12)) return push_extended(0x86);
    if (key == KEY_BACKSPACE) return push_key(8);
    if (key == KEY_ENTER) return push_key(13);
    if (key == KEY_RESIZE) {
        redraw_all = true;
        return;
    }
    for (const curses_key_entry& e : curses_key_table)
        if (e.curses_key == key) return push_extended(e.scan_code);
}

static void decode_character(wint_t c) {
    if (c == 127) return push_key(8);  // the Backspace key of most terminals
    if (c < 128) return push_key(uint8_t(c));
    int glyph = unicode_to_cp437(char32_t(c));
    if (glyph > 0) push_key(uint8_t(glyph));
}

// Reads everything the terminal has into the key queue. ESC directly followed by a letter
// or digit is that key with Alt, as terminals send it.
static void pump_terminal_keys() {
    if (!curses_active || suspended) return;
    for (;;) {
        wint_t c;
        int r = wget_wch(stdscr, &c);
        if (r == ERR) return;
        if (r == KEY_CODE_YES) {
            decode_function_key(int(c));
            continue;
        }
        if (c != 27) {
            decode_character(c);
            continue;
        }
        wint_t next;
        int r2 = wget_wch(stdscr, &next);
        if (r2 == ERR) {
            push_key(27);
            return;
        }
        if (r2 == KEY_CODE_YES) {
            push_key(27);
            decode_function_key(int(next));
        } else if (next >= 'a' && next <= 'z') {
            push_extended(alt_letter_scan[next - 'a']);
        } else if (next >= 'A' && next <= 'Z') {
            push_extended(alt_letter_scan[next - 'A']);
        } else if (next >= '1' && next <= '9') {
            push_extended(uint8_t(0x78 + next - '1'));
        } else if (next == '0') {
            push_extended(0x81);
        } else {
            push_key(27);
            decode_character(next);
        }
    }
}

bool host_console_key_ready() {
    pump_terminal_keys();
    return key_count > 0;
}

// The wait's check: true only when keys arrived since the last check, so that a wait whose
// caller leaves a key unread (it is for get_key) blocks instead of returning again and again.
static bool new_keys_arrived() {
    static uint32_t seen = 0;
    pump_terminal_keys();
    bool arrived = keys_pushed != seen;
    seen = keys_pushed;
    return arrived;
}

// ---- taking and giving back the terminal ----

// PC colour number to curses colour number.
static constexpr short pc_to_curses_color[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                                                COLOR_RED, COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// Pair numbers put white on black at pair 0 (the terminal's default pair), so that
// 64 pairs suffice for the 8-colour scheme.
static short pair_for(int foreground, int background) {
    if (sixteen_colors) return short((foreground ^ 7) + 16 * background);
    return short(((foreground & 7) ^ 7) + 8 * background);
}

static void setup_colors() {
    if (!has_colors()) return;
    start_color();
    assume_default_colors(COLOR_WHITE, COLOR_BLACK);
    sixteen_colors = COLORS >= 16 && COLOR_PAIRS >= 128;
    int foregrounds = sixteen_colors ? 16 : 8;
    for (int bg = 0; bg < 8; bg++)
        for (int fg = 0; fg < foregrounds; fg++) {
            short pair = pair_for(fg, bg);
            if (pair == 0) continue;
            short curses_fg = short(pc_to_curses_color[fg & 7] + (fg & 8));
            init_pair(pair, curses_fg, pc_to_curses_color[bg]);
        }
}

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
    keypad(stdscr, TRUE);
    meta(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    set_escdelay(25);
    scrollok(stdscr, FALSE);
    leaveok(stdscr, FALSE);
    setup_colors();
    for (const extra_key_entry& e : extra_key_table)
        if (key_defined(e.sequence) == 0) define_key(e.sequence, e.curses_key);
    redraw_all = true;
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
    redraw_all = true;
}

static void remember_drawn(const host_cell* cells, int rows, int cursor_x, int cursor_y, bool visible) {
    std::memcpy(shown, cells, sizeof(host_cell) * size_t(rows) * host_console_columns);
    shown_rows = rows;
    shown_cursor_x = cursor_x;
    shown_cursor_y = cursor_y;
    shown_cursor_visible = visible;
}

static void draw_cell(int y, int x, host_cell cell) {
    int fg = cell.attribute & 0x0F, bg = (cell.attribute >> 4) & 7;
    attr_t attrs = A_NORMAL;
    short pair = 0;
    if (has_colors()) {
        pair = pair_for(fg, bg);
        if (!sixteen_colors && (fg & 8)) attrs |= A_BOLD;
    } else {
        if (bg != 0) attrs |= A_REVERSE;
        if (fg & 8) attrs |= A_BOLD;
    }
    if (cell.attribute & 0x80) attrs |= A_BLINK;
    wchar_t text[2] = {wchar_t(cp437_to_unicode(cell.glyph)), 0};
    cchar_t cc;
    setcchar(&cc, text, attrs, pair, nullptr);
    mvwadd_wch(stdscr, y, x, &cc);
}

// A host terminal with fewer rows than the screen shows its lower part, so that the status
// rows stay on its last two lines.
static void real_draw(const host_cell* cells, int rows, int cursor_x, int cursor_y, bool visible) {
    if (rows > host_console_max_rows) rows = host_console_max_rows;
    if (mode == host_console_mode::deferred) return remember_drawn(cells, rows, cursor_x, cursor_y, visible);
    if (!curses_active || suspended) return;
    int top = rows > LINES ? rows - LINES : 0;
    if (top != shown_top) redraw_all = true;
    bool changed = redraw_all || rows != shown_rows || cursor_x != shown_cursor_x ||
                   cursor_y != shown_cursor_y || visible != shown_cursor_visible;
    if (redraw_all) clearok(curscr, TRUE);
    for (int y = top; y < rows; y++) {
        const host_cell* row = cells + y * host_console_columns;
        if (!redraw_all && std::memcmp(row, shown[y], sizeof(shown[y])) == 0) continue;
        for (int x = 0; x < host_console_columns && x < COLS; x++) {
            if (redraw_all || row[x].glyph != shown[y][x].glyph || row[x].attribute != shown[y][x].attribute)
                draw_cell(y - top, x, row[x]);
        }
        changed = true;
    }
    if (!changed) return;
    remember_drawn(cells, rows, cursor_x, cursor_y, visible);
    shown_top = top;
    redraw_all = false;
    int screen_y = cursor_y - top;
    bool on_screen = visible && screen_y >= 1 && screen_y <= LINES && cursor_x >= 1 && cursor_x <= COLS;
    curs_set(on_screen ? 1 : 0);
    if (on_screen) wmove(stdscr, screen_y - 1, cursor_x - 1);
    wnoutrefresh(stdscr);
    doupdate();
}

static void real_beep() {
    if (curses_active && !suspended) beep();
}

static void dump_rows(int fd, const host_cell* cells, int last_row);

static void real_suspend() {
    if (!curses_active || suspended) return;
    def_prog_mode();
    endwin();
    suspended = true;
    // The terminal's normal screen shows what the door wrote last (the notice on how to
    // come back), as the shell starts below it.
    int last = shown_cursor_y < shown_rows ? shown_cursor_y : shown_rows;
    int fd = host_console_terminal_fd();
    if (fd == 0) fd = 1;
    if (fd >= 0) dump_rows(fd, &shown[0][0], last);
    // Keys typed before the shell wait in the queue; they must not wake the door's waits
    // while the shell has the keyboard.
    host_wait_watch(host_wait_keyboard_slot, -1, nullptr);
}

static void real_resume() {
    if (!curses_active || !suspended) return;
    reset_prog_mode();
    suspended = false;
    redraw_all = true;
    host_wait_watch(host_wait_keyboard_slot, term_in_fd, new_keys_arrived);
}

static void dump_rows(int fd, const host_cell* cells, int last_row) {
    std::string out;
    for (int y = 0; y < last_row; y++) {
        const host_cell* row = cells + y * host_console_columns;
        int end = host_console_columns;
        while (end > 0 && row[end - 1].glyph == ' ') end--;
        for (int x = 0; x < end; x++) {
            const cp437_utf8_form& form = cp437_utf8.form[row[x].glyph];
            out.append(form.bytes, form.length);
        }
        out += "\r\n";
    }
    size_t done = 0;
    while (done < out.size()) {
        ssize_t n = write(fd, out.data() + done, out.size() - done);
        if (n <= 0) break;
        done += size_t(n);
    }
}

void host_console_dump_text(const host_cell* cells, int last_row) { dump_rows(1, cells, last_row); }

// Before a deferred choice is settled only the kit's own messages are written (a usage
// text, an error report): they go to the terminal as they come, glyphs as UTF-8.
void host_console_write_through(std::string_view text) {
    if (mode != host_console_mode::deferred) return;
    std::string out;
    for (char ch : text) {
        uint8_t c = uint8_t(ch);
        if (c < 0x80) out += ch;  // controls stay controls here
        else out.append(cp437_utf8.form[c].bytes, cp437_utf8.form[c].length);
    }
    size_t done = 0;
    while (done < out.size()) {
        ssize_t n = write(1, out.data() + done, out.size() - done);
        if (n <= 0) break;
        done += size_t(n);
    }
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
    real_prepare, real_attach, real_draw, real_beep, real_suspend, real_resume, real_restore,
};
host_console_device host_console = host_console_real;

void reset_host_console() {
    restore_terminal();
    host_console = host_console_real;
    mode = host_console_mode::none;
    key_head = key_count = 0;
    shown_rows = 0;
    redraw_all = true;
    restore_registered = false;
}
