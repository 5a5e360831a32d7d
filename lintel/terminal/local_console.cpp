// The local console: the ANSI sequences and the plain screen writer acting on the screen
// record, the plain text deferred from it until it is read (the deferred text), the
// window/cursor/colour operations, and the local keyboard. Parsing is ansi_parser; the host terminal only draws
// the record (platform/host_console).
#include "lintel/terminal/local_console.h"
#include "lintel/terminal/screen_record.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

#include "lintel/support/byte_scan.h"
#include "lintel/serial/com_driver.h"
#include "lintel/terminal/ansi_parser.h"
#include "platform/host_clock.h"
#include "platform/host_env.h"

bool direct_video = true;
uint8_t text_rows = 23;
static screen_record console_screen;  // reached through current_screen()
static ansi_parser console_parser;  // the escape sequence being read from the output
static void drop_deferred_text();

// During output the host terminal is drawn at most every draw_interval_ms and its keys are
// read at most every key_read_interval_ms: a long display would otherwise spend its time
// redrawing the sysop's screen. What is left undrawn is drawn before the door blocks.
constexpr int64_t draw_interval_ms = 40;
constexpr int64_t key_read_interval_ms = 5;

// A "not more often than" gate on the monotonic clock.
struct rate_gate {
    bool used = false;
    int64_t last_ms = 0;
};
static rate_gate draw_gate, key_read_gate;
static bool draw_pending = false;  // the record changed since it was last drawn

// Output calls come several times per line of text, far more often than the gates'
// intervals: while they come within one tick of the clock, a gate looks at it at ever fewer
// calls, down to one in calls_per_clock_look (microseconds of output on a fast line); once
// the clock has moved on it looks at every call again. A call that precedes a block (a wait
// for a key, or for room on a slow line) makes the next ones look, so a block delays neither
// the draw nor the sysop's keys.
constexpr int calls_per_clock_look = 16;

struct clock_look {
    int calls_unlooked = 0;
    int calls_to_skip = 0;
    int64_t last_ms = 0;
};
static clock_look draw_look, key_look;
static bool output_since_key_check = false;

// Counts a call; true when this one looks at the clock (now is then set).
static bool look_at_clock(clock_look& look, int64_t& now) {
    if (look.calls_unlooked < look.calls_to_skip) {
        look.calls_unlooked++;
        return false;
    }
    now = host_coarse_ms();
    // Skipped calls follow at least as many that came within one tick.
    if (now != look.last_ms) look.calls_to_skip = 0;
    else look.calls_to_skip = std::min(2 * look.calls_to_skip + 1, calls_per_clock_look - 1);
    look.calls_unlooked = 0;
    look.last_ms = now;
    return true;
}

// The next calls of both gates look at the clock (the door is about to block).
static void look_at_next_call() { draw_look.calls_to_skip = key_look.calls_to_skip = 0; }

// Passes (and restarts the interval) when the interval has gone by since the last pass; a
// clock set back (a test's) also lets it pass. The gates are asked often during output,
// so they read the coarse clock: a tick's lateness does not matter to them.
static bool pass_gate(rate_gate& gate, int64_t interval_ms, int64_t now) {
    if (gate.used && now >= gate.last_ms && now - gate.last_ms < interval_ms) return false;
    gate.used = true;
    gate.last_ms = now;
    return true;
}

static void ansi_write(std::string_view text);
static void show_due_at(int64_t now);
static void ansi_flush() { local_console_draw(); }
local_screen_device local_screen = {ansi_write, ansi_flush};

// SGR colour numbers 0-7 (red, green, yellow...) to PC colour numbers (blue, green, cyan...).
static constexpr uint8_t ansi_to_pc_color[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Cells are built as 16-bit words: glyph, then attribute, in memory order.
static_assert(sizeof(host_cell) == 2 && offsetof(host_cell, attribute) == 1);

// The attribute's half of a cell word.
static uint16_t attribute_word(uint8_t attribute) {
    if constexpr (std::endian::native == std::endian::little) return uint16_t(attribute << 8);
    else return attribute;
}

static uint16_t cell_word(uint8_t glyph, uint16_t attribute_half) {
    if constexpr (std::endian::native == std::endian::little) return uint16_t(glyph | attribute_half);
    else return uint16_t(glyph << 8 | attribute_half);
}

// Every line feed at the bottom blanks a row: a row of blanks in the current attribute is
// kept, built again when the attribute changes, and copied in one go.
static uint16_t blank_row[local_columns];
static int blank_row_attribute = -1;

static void blank_cells(int row, int from_column, int to_column) {
    screen_record& s = current_screen();
    if (to_column < from_column) return;
    if (blank_row_attribute != s.attribute) {
        blank_row_attribute = s.attribute;
        uint16_t blank = cell_word(' ', attribute_word(s.attribute));
        for (uint16_t& cell : blank_row) cell = blank;
    }
    host_cell* cells = screen_row_cells(s, row) + from_column - 1;
    std::memcpy(static_cast<void*>(cells), blank_row, size_t(to_column - from_column + 1) * sizeof(host_cell));
}

// Every row of the window blanked, the cursor left where it is.
static void blank_window() {
    const screen_record& s = console_screen;
    for (int y = s.window_top; y <= s.window_bottom; y++) blank_cells(y, s.window_left, s.window_right);
}

static void setup_rows(int screen_rows) {
    if (screen_rows < 25) screen_rows = 25;
    if (screen_rows > local_max_rows) screen_rows = local_max_rows;
    text_rows = uint8_t(screen_rows - 2);
    current_screen().rows = screen_rows;
    full_window();
}

void reset_local_console() {
    reset_host_console();
    direct_video = true;
    console_screen = screen_record{};
    drop_deferred_text();
    console_parser = ansi_parser{};
    draw_gate = key_read_gate = rate_gate{};
    draw_pending = false;
    draw_look = key_look = clock_look{};
    output_since_key_check = false;
    for (auto& row : console_screen.cells)
        for (auto& cell : row) cell = host_cell{' ', 7};
    local_screen = {ansi_write, ansi_flush};
    setup_rows(25);
}

void local_console_use_rows(int screen_rows) { setup_rows(screen_rows); }

void console_init() {
    std::string_view pcb = host_getenv("PCB");
    if (pcb.find("/BIO") != std::string_view::npos || !host_getenv("OVCRT").empty())
        direct_video = false;
    screen_record& s = current_screen();
    s.ansi_foreground = s.attribute & 7;
    s.ansi_background = (s.attribute >> 4) & 7;
    // Measure the host terminal the way an EGA/VGA font query would; without direct
    // video the query is not made and the 25-row screen stays.
    int host_rows = host_console.prepare();
    if (direct_video && host_rows > 0) {
        int rows = host_rows;
        if (rows < 25) rows = 25;
        if (rows > local_max_rows) rows = local_max_rows;
        s.rows = rows;
        text_rows = uint8_t(rows - 2);
    }
    full_window();
    local_screen = {ansi_write, ansi_flush};
    local_console_draw();
}

// ---- plain screen writer ----

static void scroll_window_up() {
    screen_record& s = current_screen();
    if (s.window_left == 1 && s.window_right == local_columns) {
        // Whole rows scroll: the window's rows of the map turn by one, and the row that
        // went off the top comes back at the bottom, blanked.
        uint8_t* map = s.row_map.storage;
        uint8_t top_row = map[s.window_top - 1];
        std::memmove(map + s.window_top - 1, map + s.window_top, size_t(s.window_bottom - s.window_top));
        map[s.window_bottom - 1] = top_row;
    } else {
        size_t width = size_t(s.window_right - s.window_left + 1);
        for (int y = s.window_top; y < s.window_bottom; y++)
            std::memmove(screen_row_cells(s, y) + s.window_left - 1,
                         screen_row_cells(s, y + 1) + s.window_left - 1, sizeof(host_cell) * width);
    }
    blank_cells(s.window_bottom, s.window_left, s.window_right);
}

static void line_feed() {
    screen_record& s = current_screen();
    if (s.cursor_y < s.window_bottom) s.cursor_y++;
    else scroll_window_up();
}

static bool is_screen_control(uint8_t c) { return c == 7 || c == 8 || c == 10 || c == 13; }

// Whether none of 16 bytes is below 14 (the controls are among those): two 64-bit words.
static bool no_byte_below_14(const uint8_t* bytes) {
    constexpr uint64_t ones = 0x0101010101010101ull;
    constexpr uint64_t highs = 0x8080808080808080ull;
    uint64_t low, high;
    std::memcpy(&low, bytes, 8);
    std::memcpy(&high, bytes + 8, 8);
    return ((((low - ones * 14) & ~low) | ((high - ones * 14) & ~high)) & highs) == 0;
}

// 16 glyphs into 16 cells. Through local arrays of a fixed size the compiler sees that the
// cells and the glyphs do not overlap and widens them with vector instructions.
static void put_16_cells(host_cell* cells, const uint8_t* glyphs, uint16_t attribute_half) {
    uint8_t in[16];
    uint16_t out[16];
    std::memcpy(in, glyphs, sizeof in);
    for (int i = 0; i < 16; i++) out[i] = cell_word(in[i], attribute_half);
    std::memcpy(static_cast<void*>(cells), out, sizeof out);
}

// Puts glyphs into cells up to the first control (BEL, BS, LF, CR) or count; returns how
// many it put. Blocks of 16 without a byte below 14 go at once; in a block with one the
// glyphs before the control go as described below. A run's last part shorter than a block
// is done by a block ending with the run: the cells it puts again get the same glyphs.
static size_t put_glyph_run(host_cell* cells, const uint8_t* glyphs, size_t count, uint8_t attribute) {
    uint16_t attribute_half = attribute_word(attribute);
    size_t done = 0;
    for (;;) {
        while (done + 16 <= count && no_byte_below_14(glyphs + done)) {
            put_16_cells(cells + done, glyphs + done, attribute_half);
            done += 16;
        }
        if (done == count) return done;
        if (done + 16 > count && count >= 16 && no_byte_below_14(glyphs + count - 16)) {
            put_16_cells(cells + count - 16, glyphs + count - 16, attribute_half);
            return count;
        }
        // A block with a control: the glyphs before it go as a block ending there when the
        // run has 16 glyphs by then (the cells it puts again get the same glyphs), as a line
        // and its CR LF come; else one by one.
        size_t block_end = done + 16 < count ? done + 16 : count;
        size_t stop = block_end - done == 16 ? done + first_of_16<7, 8, 10, 13>(glyphs + done) : done;
        while (stop < block_end && !is_screen_control(glyphs[stop])) stop++;
        if (stop >= 16) {
            put_16_cells(cells + stop - 16, glyphs + stop - 16, attribute_half);
        } else {
            for (size_t i = done; i < stop; i++) {
                uint16_t word = cell_word(glyphs[i], attribute_half);
                std::memcpy(static_cast<void*>(cells + i), &word, sizeof word);
            }
        }
        done = stop;
        if (done < block_end || done == count) return done;
    }
}

void local_plain_write(std::string_view text) {
    screen_record& s = current_screen();
    if (!text.empty()) s.cursor_hidden = false;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text.data());
    size_t left = text.size();
    while (left > 0) {
        // Glyphs go from the cursor to the window's edge at most, then the text wraps.
        int columns_left = s.window_right - s.cursor_x + 1;
        size_t room = columns_left > 1 ? size_t(columns_left) : 1;
        size_t n = put_glyph_run(screen_row_cells(s, s.cursor_y) + s.cursor_x - 1, bytes,
                                 left < room ? left : room, s.attribute);
        if (n > 0) {
            bytes += n;
            left -= n;
            s.cursor_x += int(n);
            if (s.cursor_x > s.window_right) {
                s.cursor_x = s.window_left;
                line_feed();
            }
            continue;
        }
        left--;
        switch (*bytes++) {
        case 7:
            s.bells++;
            host_console.beep();
            break;
        case 8:
            if (s.cursor_x > s.window_left) s.cursor_x--;
            break;
        case 10:
            line_feed();
            break;
        case 13:
            s.cursor_x = s.window_left;
            break;
        }
    }
}

// ---- plain text deferred from the record ----

// A long display scrolls most of its lines off the screen before anyone looks at the
// record (a draw, a key's echo, a test). Plain texts of glyphs, CR and LF are deferred here
// as they come and put into the record when it is next read; when the deferred text scrolls
// the whole window out, only its last lines are put. The result is the record that putting
// every text would give: plain text never moves the cursor up, so a window of H rows whose
// cursor starts on row r (from 0) is scrolled once by each line feed or wrap after the first
// H - 1 - r of them; once it has been scrolled H times, every row in it was scrolled in
// (blank, in the one attribute that plain text leaves alone) during that text, and the
// window shows nothing but its last H lines, whatever it showed before. They are put again
// from a line start that many lines back or more, on a blank window with the cursor on its
// last row.
constexpr size_t deferred_capacity = 131072;
constexpr size_t deferred_text_most = 4096;  // longer texts go to the record at once
constexpr int deferred_line_start_slots = 128;  // more line starts than the tallest window's rows

struct deferred_text_state {
    char bytes[deferred_capacity];
    size_t size = 0;
    int row = 0;       // window-relative, from 0: the cursor's row where the deferred text began
    int column = 0;    // window-relative, from 0: where the deferred text leaves the cursor
    int advances = 0;  // line feeds and wraps in the deferred text
    // The latest line starts: offsets just after a text that ends with a line feed in the
    // first column, with the advances before them (a ring, line_starts of them so far).
    uint32_t line_start_offset[deferred_line_start_slots];
    int line_start_advances[deferred_line_start_slots];
    int line_starts = 0;
};
static deferred_text_state deferred;

static void drop_deferred_text() {
    deferred.size = 0;
    deferred.advances = 0;
    deferred.line_starts = 0;
}

// The deferred text so far ends where a line starts: at a line feed, in the first column.
static void note_line_start() {
    int slot = deferred.line_starts % deferred_line_start_slots;
    deferred.line_start_offset[slot] = uint32_t(deferred.size);
    deferred.line_start_advances[slot] = deferred.advances;
    deferred.line_starts++;
}

// Puts the deferred text into the record: all of it, or, when it scrolls the whole window
// out, from the latest line start whose line ends on the window's top row or above it.
static void put_deferred_text() {
    screen_record& s = console_screen;
    int height = s.window_bottom - s.window_top + 1;
    // Scrolled height times: advances - (height - 1 - row) >= height.
    bool scrolled_out = deferred.row + deferred.advances >= 2 * height - 1;
    bool fresh_window = false;
    size_t from = 0;
    // Advances grow from one line start to the next, so the one wanted is among the latest
    // height of them when it is there at all.
    int oldest = std::max(0, deferred.line_starts - deferred_line_start_slots);
    for (int k = deferred.line_starts - 1; scrolled_out && k >= oldest; k--) {
        int slot = k % deferred_line_start_slots;
        // Its line goes up a row with each advance after it, from the last row.
        if (deferred.advances - deferred.line_start_advances[slot] >= height - 1) {
            from = deferred.line_start_offset[slot];
            fresh_window = true;
            break;
        }
    }
    size_t size = deferred.size;
    // Dropped before the record is written, which reads it through current_screen(); the
    // bytes stay where they are.
    drop_deferred_text();
    if (fresh_window) {
        blank_window();
        s.cursor_x = s.window_left;
        s.cursor_y = s.window_bottom;
        s.cursor_hidden = false;  // shown by the text, though a one-row window may get none of it
    }
    local_plain_write(std::string_view(deferred.bytes + from, size - from));
}

screen_record& current_screen() {
    if (deferred.size != 0) put_deferred_text();
    return console_screen;
}

// Makes the deferred text ready to take size more bytes: what it has is put into the record
// first when they would not fit. False when text of that size is not deferred at all.
static bool ready_to_defer(size_t size) {
    if (size == 0 || size > deferred_text_most || console_parser.in_sequence) return false;
    const screen_record& s = console_screen;
    if (deferred.size == 0) {
        if (s.cursor_x < s.window_left || s.cursor_x > s.window_right) return false;
        if (s.cursor_y < s.window_top || s.cursor_y > s.window_bottom) return false;
        deferred.row = s.cursor_y - s.window_top;
        deferred.column = s.cursor_x - s.window_left;
        return true;
    }
    if (size > deferred_capacity - deferred.size) {
        put_deferred_text();  // starts again at the cursor this leaves
        return ready_to_defer(size);
    }
    return true;
}

// How the writer moves the cursor over deferred text: its column, and the line feeds and wraps.
struct deferred_motion {
    int column;
    int advances;
    size_t glyphs_from;  // where the glyphs since the last CR or LF begin
    int width;           // the window's
};

// The glyphs up to `end` go on from the column, wrapping at the window's edge.
static void follow_glyphs(deferred_motion& m, size_t end) {
    m.column += int(end - m.glyphs_from);
    if (m.column >= m.width) {  // rare: a line wider than the window wraps
        m.advances += m.column / m.width;
        m.column %= m.width;
    }
}

// The CRs and LFs marked in controls (bit i for bytes[from + i]), in order.
static void follow_controls(deferred_motion& m, const uint8_t* bytes, size_t from, uint32_t controls) {
    for (; controls != 0; controls &= controls - 1) {
        size_t stop = from + size_t(std::countr_zero(controls));
        follow_glyphs(m, stop);
        if (bytes[stop] == 10) m.advances++;
        else m.column = 0;
        m.glyphs_from = stop + 1;
    }
}

// Defers text from the record when it is plain (no BEL, BS or escape, and no sequence
// open) and short; false when it must go to the record now.
static bool defer_text(std::string_view text) {
    if (!ready_to_defer(text.size())) return false;
    const screen_record& s = console_screen;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const size_t count = text.size();
    char* to = deferred.bytes + deferred.size;
    deferred_motion m{deferred.column, deferred.advances, 0, s.window_right - s.window_left + 1};
    if (count < 16) {
        uint32_t controls = 0;
        for (size_t i = 0; i < count; i++) {
            if (bytes[i] == 7 || bytes[i] == 8 || bytes[i] == 27) return false;
            if (bytes[i] == 10 || bytes[i] == 13) controls |= 1u << i;
        }
        follow_controls(m, bytes, 0, controls);
        std::memcpy(to, bytes, count);
    } else {
        // 16 bytes at a time: looked at for a byte that stops deferring, their CRs and LFs
        // followed, and copied. A last part shorter than a block is looked at as the block
        // ending with the text, the bytes looked at before left out.
        for (size_t block = 0; block < count; block += 16) {
            size_t from = std::min(block, count - 16);
            uint32_t skip = uint32_t(block - from);
            if (stops_in_16<7, 8, 27>(bytes + from) >> skip) return false;  // nothing is deferred
            follow_controls(m, bytes, from, stops_in_16<10, 13>(bytes + from) >> skip << skip);
            std::memcpy(to + from, bytes + from, 16);
        }
    }
    follow_glyphs(m, count);
    deferred.size += count;
    deferred.column = m.column;
    deferred.advances = m.advances;
    if (bytes[count - 1] == 10 && m.column == 0) note_line_start();
    return true;
}

// Defers lines of glyphs that the caller has looked at, when none of them can wrap.
static bool defer_plain_lines(std::string_view text, int lines, int longest) {
    if (!ready_to_defer(text.size())) return false;
    const screen_record& s = console_screen;
    if (deferred.column + longest >= s.window_right - s.window_left + 1) return false;
    std::memcpy(deferred.bytes + deferred.size, text.data(), text.size());
    deferred.size += text.size();
    deferred.column = 0;
    deferred.advances += lines;
    note_line_start();
    return true;
}

// ---- ANSI sequences ----

static void set_colors_from_sgr(const ansi_command& c) {
    screen_record& s = current_screen();
    if (c.param_count == 0) return;  // ESC [m changes nothing
    bool bright = s.attribute & 0x08;
    bool blink = s.attribute & 0x80;
    for (int i = 0; i < c.param_count; i++) {
        int p = c.params[i];
        if (p == 0) {
            s.ansi_foreground = 7;
            s.ansi_background = 0;
            bright = blink = false;
        } else if (p == 1) {
            bright = true;
        } else if (p == 5) {
            blink = true;
        } else if (p >= 30 && p <= 37) {
            s.ansi_foreground = ansi_to_pc_color[p - 30];
        } else if (p >= 40 && p <= 47) {
            s.ansi_background = ansi_to_pc_color[p - 40];
        }
    }
    int attribute = s.ansi_foreground + 16 * s.ansi_background;
    if (s.monochrome && s.ansi_background != 0) attribute &= 0xF0;
    if (bright) attribute += 8;
    if (blink) attribute += 128;
    s.attribute = uint8_t(attribute);
}

static void ansi_move(int column, int row) {
    local_goto(column, row);
    current_screen().resync = true;
}

static void execute_command(const ansi_command& c) {
    screen_record& s = current_screen();
    int p1 = c.params[0], p2 = c.params[1];
    switch (c.letter) {
    case 'A': ansi_move(local_where_x(), local_where_y() - p1); break;
    case 'B': ansi_move(local_where_x(), local_where_y() + p1); break;
    case 'C': ansi_move(local_where_x() + p1, local_where_y()); break;
    case 'D': ansi_move(local_where_x() - p1, local_where_y()); break;
    case 'H':
    case 'f': ansi_move(p2, p1); break;
    case 'J': local_clear(); break;
    case 'K': local_clear_eol(); break;
    case 'm': set_colors_from_sgr(c); break;
    case 's':
        s.saved_x = local_where_x();
        s.saved_y = local_where_y();
        break;
    case 'u': ansi_move(s.saved_x, s.saved_y); break;
    default: break;
    }
}

static constexpr ansi_actions console_actions = {local_plain_write, execute_command};

// After every text: the draw is due, and the key gate knows that output runs.
static void note_output() {
    output_since_key_check = true;
    draw_pending = true;
    int64_t now;
    if (look_at_clock(draw_look, now)) show_due_at(now);
}

static void ansi_write(std::string_view text) {
    host_console_write_through(text);
    if (!defer_text(text)) {
        current_screen();
        ansi_parse(console_parser, text, console_actions);
    }
    note_output();
}

void local_write(std::string_view text) { local_screen.write(text); }

void local_write_plain_lines(std::string_view text, int lines, int longest) {
    if (local_screen.write != ansi_write || !defer_plain_lines(text, lines, longest)) {
        local_write(text);
        return;
    }
    host_console_write_through(text);
    note_output();
}

// ---- window, cursor, colours ----

void local_window(int left, int top, int right, int bottom) {
    screen_record& s = current_screen();
    if (left < 1 || top < 1 || right > local_columns || bottom > s.rows || left > right || top > bottom)
        return;
    s.window_left = left;
    s.window_top = top;
    s.window_right = right;
    s.window_bottom = bottom;
    s.cursor_x = left;
    s.cursor_y = top;
}

void full_window() { local_window(1, 1, local_columns, text_rows + 2); }
void caller_window(int bottom_row) { local_window(1, 1, local_columns, bottom_row); }

void local_goto(int column, int row) {
    screen_record& s = current_screen();
    if (column < 1) column = 1;
    if (row < 1) row = 1;
    if (column > s.window_right - s.window_left + 1 || row > s.window_bottom - s.window_top + 1) return;
    s.cursor_x = s.window_left + column - 1;
    s.cursor_y = s.window_top + row - 1;
}

int local_where_x() { return current_screen().cursor_x - current_screen().window_left + 1; }
int local_where_y() { return current_screen().cursor_y - current_screen().window_top + 1; }

void local_clear() {
    screen_record& s = current_screen();
    blank_window();
    s.cursor_x = s.window_left;
    s.cursor_y = s.window_top;
}

void local_clear_eol() {
    screen_record& s = current_screen();
    blank_cells(s.cursor_y, s.cursor_x, s.window_right);
}

void normal_colors() { current_screen().attribute = 15; }
void reverse_colors() { current_screen().attribute = 112; }
void blink_colors() { current_screen().attribute = 240; }
void remember_attribute() { current_screen().remembered_attribute = current_screen().attribute; }
void restore_attribute() { current_screen().attribute = uint8_t(current_screen().remembered_attribute); }
void set_text_attribute(uint8_t attribute) { current_screen().attribute = attribute; }
uint8_t text_attribute() { return current_screen().attribute; }

// The hardware cursor goes to row text_rows + 3, below the last row; the writing position
// of the window is kept, as the text cursor of the screen writer is separate.
void hide_cursor() {
    current_screen().cursor_hidden = true;
    draw_pending = true;
    local_console_show_due();
}

bool take_local_resync() {
    bool was = current_screen().resync;
    current_screen().resync = false;
    return was;
}

// ---- drawing and keyboard ----

// The host draws whole rows in screen order: they are put together at draw time, which
// comes at most every 40 ms and before the door blocks.
static host_cell draw_frame[local_max_rows][local_columns];

void local_console_draw() {
    screen_record& s = current_screen();
    draw_pending = false;
    draw_gate.used = true;
    draw_gate.last_ms = host_coarse_ms();
    for (int y = 1; y <= s.rows; y++)
        std::memcpy(draw_frame[y - 1], screen_row_cells(s, y), sizeof draw_frame[0]);
    host_console.draw(&draw_frame[0][0], s.rows, s.cursor_x, s.cursor_y, !s.cursor_hidden);
}

void local_console_show() {
    look_at_next_call();
    if (draw_pending) local_console_draw();
}

static void show_due_at(int64_t now) {
    if (draw_pending && pass_gate(draw_gate, draw_interval_ms, now)) local_console_draw();
}

void local_console_show_due() {
    look_at_next_call();
    if (draw_pending) show_due_at(host_coarse_ms());
}

// The shell's terminal starts below what the door wrote last: it is drawn first.
void local_console_suspend() {
    local_console_show();
    host_console.suspend();
}
void local_console_resume() {
    host_console.resume();
    local_console_draw();
}

bool local_key_pressed() {
    // Between two pieces of output the key gate looks at the clock now and then only; a
    // loop that waits for a key without output looks at every call.
    bool during_output = output_since_key_check;
    output_since_key_check = false;
    int64_t now;
    if (!during_output) {
        now = host_coarse_ms();
    } else if (!look_at_clock(key_look, now)) {
        return host_console_keys_queued();
    }
    show_due_at(now);
    if (host_console_keys_queued()) return true;
    if (!pass_gate(key_read_gate, key_read_interval_ms, now)) return false;
    return host_console_key_ready();
}

uint8_t local_read_key() {
    while (!local_key_pressed()) com_pump(100);
    return uint8_t(host_console_next_key());
}

cstr<80> local_row_text(int row) {
    cstr<80> out;
    if (row < 1 || row > local_max_rows) return out;
    const host_cell* cells = screen_row_cells(current_screen(), row);
    for (int x = 0; x < local_columns; x++) out.append_char(char(cells[x].glyph));
    return out;
}

host_cell local_cell(int column, int row) {
    if (column < 1 || column > local_columns || row < 1 || row > local_max_rows) return host_cell{};
    return screen_row_cells(current_screen(), row)[column - 1];
}
