// Curses drawing of the screen record on the sysop's terminal: colour pairs for the PC's 16
// colours, a copy of what the terminal shows so that only changed cells are sent, and the
// record's rows as UTF-8 text for the terminal's normal screen.
#define NCURSES_WIDECHAR 1
#include "platform/host_screen.h"

#include <curses.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/cp437.h"

namespace {

// Set by setup_colors; it decides both the pair numbering and whether bright colours are real
// colours or bold.
bool sixteen_colors = false;
// While set, shown is not trusted as the terminal's content and every visible cell is sent.
bool redraw_all = true;

// What the host terminal shows now (or, before a deferred choice, the last drawn record).
host_cell shown[host_console_max_rows][host_console_columns];
int shown_rows = 0;
int shown_top = 0;  // first screen row on the host's top line
// Both are 1-based, as the callers pass them; 0 is the state before the first draw.
int shown_cursor_x = 0, shown_cursor_y = 0;
bool shown_cursor_visible = true;

// PC colour number to curses colour number.
constexpr short pc_to_curses_color[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                                         COLOR_RED, COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// Pair numbers put white on black at pair 0 (the terminal's default pair), so that
// 64 pairs suffice for the 8-colour scheme.
short pair_for(int foreground, int background) {
    // XOR with 7 swaps white and black, so 7 on 0 gives pair 0. Bright white (15) on blue (1)
    // gives 8 + 16 = 24; the highest result is 15 + 112 = 127.
    if (sixteen_colors) return short((foreground ^ 7) + 16 * background);
    // Brightness is dropped here and added as bold by draw_cell: yellow (14) on blue (1) gives 1 +
    // 8 = 9.
    return short(((foreground & 7) ^ 7) + 8 * background);
}

void setup_colors() {
    if (!has_colors()) return;
    start_color();
    assume_default_colors(COLOR_WHITE, COLOR_BLACK);
    // 16 foregrounds on 8 backgrounds need 128 pairs; with fewer, the 8-colour scheme is used.
    sixteen_colors = COLORS >= 16 && COLOR_PAIRS >= 128;
    int foregrounds = sixteen_colors ? 16 : 8;
    for (int bg = 0; bg < 8; bg++)
        for (int fg = 0; fg < foregrounds; fg++) {
            short pair = pair_for(fg, bg);
            // init_pair cannot set pair 0; assume_default_colors has already made it white on
            // black.
            if (pair == 0) continue;
            // PC and curses number the colours differently, so only the low three bits go through
            // the table: bright red (12) becomes 1 + 8 = 9.
            short curses_fg = short(pc_to_curses_color[fg & 7] + (fg & 8));
            init_pair(pair, curses_fg, pc_to_curses_color[bg]);
        }
}

// The attribute holds the foreground in bits 0-3, the background in bits 4-6 and blink in bit 7.
// Without colours, a background other than black shows as reverse video.
void draw_cell(int y, int x, host_cell cell) {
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

// Goes on after a partial write and gives up silently at the first error, interruption included.
void write_all(int fd, const std::string& out) {
    size_t done = 0;
    while (done < out.size()) {
        ssize_t n = write(fd, out.data() + done, out.size() - done);
        if (n <= 0) break;
        done += size_t(n);
    }
}

}  // namespace

void host_screen_start() {
    setup_colors();
    redraw_all = true;
}

void host_screen_redraw_all() { redraw_all = true; }

// cells must hold rows times 80 cells in one block; rows beyond the size of shown are cut off.
void host_screen_remember(const host_cell* cells, int rows, int cursor_x, int cursor_y, bool visible) {
    if (rows > host_console_max_rows) rows = host_console_max_rows;
    std::memcpy(shown, cells, sizeof(host_cell) * size_t(rows) * host_console_columns);
    shown_rows = rows;
    shown_cursor_x = cursor_x;
    shown_cursor_y = cursor_y;
    shown_cursor_visible = visible;
}

void host_screen_draw(const host_cell* cells, int rows, int cursor_x, int cursor_y, bool visible) {
    if (rows > host_console_max_rows) rows = host_console_max_rows;
    // A 25-row record on a 24-line terminal gives top 1, hiding the first row.
    int top = rows > LINES ? rows - LINES : 0;
    // When the top moves, every record row lands on another terminal line, so comparing with shown
    // would skip cells that need sending.
    if (top != shown_top) redraw_all = true;
    bool changed = redraw_all || rows != shown_rows || cursor_x != shown_cursor_x ||
                   cursor_y != shown_cursor_y || visible != shown_cursor_visible;
    // Makes curses clear and repaint the whole terminal at the next update, even where its own
    // copy says nothing changed.
    if (redraw_all) clearok(curscr, TRUE);
    for (int y = top; y < rows; y++) {
        const host_cell* row = cells + y * host_console_columns;
        // Skips an unchanged row in one comparison; a changed row is then compared cell by cell.
        if (!redraw_all && std::memcmp(row, shown[y], sizeof(shown[y])) == 0) continue;
        for (int x = 0; x < host_console_columns && x < COLS; x++) {
            if (redraw_all || row[x].glyph != shown[y][x].glyph || row[x].attribute != shown[y][x].attribute)
                draw_cell(y - top, x, row[x]);
        }
        changed = true;
    }
    if (!changed) return;
    // Must follow the loop, which still compares against the old contents. Rows hidden above top
    // are kept too, for host_screen_write_rows_to_cursor.
    host_screen_remember(cells, rows, cursor_x, cursor_y, visible);
    shown_top = top;
    redraw_all = false;
    int screen_y = cursor_y - top;
    bool on_screen = visible && screen_y >= 1 && screen_y <= LINES && cursor_x >= 1 && cursor_x <= COLS;
    curs_set(on_screen ? 1 : 0);
    if (on_screen) wmove(stdscr, screen_y - 1, cursor_x - 1);
    wnoutrefresh(stdscr);
    doupdate();
}

void host_screen_write_rows_to_cursor(int fd) {
    // The 1-based cursor row doubles as a count: with the cursor on row 3, entries 0 to 2 of shown
    // are written, its own row included.
    int last_row = shown_cursor_y < shown_rows ? shown_cursor_y : shown_rows;
    std::string out;
    for (int y = 0; y < last_row; y++) {
        const host_cell* row = shown[y];
        int end = host_console_columns;
        while (end > 0 && row[end - 1].glyph == ' ') end--;
        for (int x = 0; x < end; x++) {
            const cp437_utf8_form& form = cp437_utf8.form[row[x].glyph];
            out.append(form.bytes, form.length);
        }
        // The explicit carriage return starts each line at the left even when the terminal does
        // not translate newlines.
        out += "\r\n";
    }
    write_all(fd, out);
}

void host_screen_write_text(int fd, std::string_view text) {
    std::string out;
    for (char ch : text) {
        uint8_t c = uint8_t(ch);
        if (c < 0x80) out += ch;
        else out.append(cp437_utf8.form[c].bytes, cp437_utf8.form[c].length);
    }
    write_all(fd, out);
}

// The cells in shown keep their old contents; zero rows and redraw_all keep them from being used
// before the next draw or remember.
void reset_host_screen() {
    sixteen_colors = false;
    shown_rows = 0;
    shown_top = 0;
    shown_cursor_x = shown_cursor_y = 0;
    shown_cursor_visible = true;
    redraw_all = true;
}
