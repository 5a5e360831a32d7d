// The local console on the in-memory screen: the ANSI interpreter, the plain screen writer,
// the window and cursor operations, start-up sizing and the keyboard.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "lintel/control/kit_reset.h"
#include "lintel/terminal/local_console.h"
#include "lintel/terminal/screen_record.h"
#include "platform/cp437.h"
#include "platform/host_console.h"
#include "platform/host_env.h"

namespace {

void fresh_console() {
    reset_kit_records();
    host_env_override("LINTEL_CONSOLE", "none");
}

std::string row_text(int row) { return std::string(local_row_text(row).view()); }

// Each case writes its pieces in order on a fresh screen (attribute 7, cursor 1,1).
struct ansi_case {
    int number;
    std::vector<std::string> pieces;
    int column, row;       // cursor afterwards
    int attribute;         // current attribute afterwards
    std::string row1;      // start of screen row 1
};

const ansi_case ansi_cases[] = {
    {1, {"\x1b[0;1;33mWord"}, 5, 1, 14, "Word"},
    {2, {"\x1b[0m\x1b[1;44mX"}, 2, 1, 31, "X"},
    {3, {"\x1b[5H"}, 1, 5, 7, ""},
    {4, {"\x1b[;5H"}, 5, 1, 7, ""},
    {5, {"A\x1b[3D"}, 1, 1, 7, "A"},
    {6, {"\x1b[0;1", ";31mR"}, 2, 1, 12, "R"},                  // split inside the parameters
    {7, {"ab\x1b", "[1;32mc"}, 4, 1, 10, "abc"},                 // split right after ESC
    {8, {"\x1b[1", "m\x1b[31mA\x1b[44mB"}, 3, 1, 28, "AB"},      // continued, then two more
    {9, {"\x1b[0;0;0;0;0;0;0;0;0;0;44mX"}, 2, 1, 7, "X"},        // an 11th parameter is dropped
    {10, {"\x1b[1;286mX"}, 2, 1, 8, "X"},                        // 286 wraps to 30: black
    {11, {"\x1b[1;31m\x1b[mX"}, 2, 1, 12, "X"},                  // ESC [m changes nothing
    {12, {"\x1b[3;4H\x1b[s\x1b[1;1H\x1b[u"}, 4, 3, 7, ""},
    {13, {"abcdef\r\x1b[3C\x1b[K"}, 4, 1, 7, "abc   "},
    {14, {"xyz\x1b[2J"}, 1, 1, 7, "   "},
    {15, {"\x1b[5zX\x1b[1;2;3", "x\x1b[?1mY"}, 3, 1, 15, "XY"},       // unknown letters, other chars
    {16, {"\x1b[5A\x1b[99BQ"}, 2, 1, 7, "Q"},                    // above the top: row 1; below: ignored
    {17, {"\x1b[1;5;37;40mZ"}, 2, 1, 143, "Z"},                  // bright and blink
    {18, {"\x1b[12;80HE"}, 1, 13, 7, ""},                        // last column wraps
};

TEST(LocalConsoleAnsi, TableOfSequences) {
    for (const ansi_case& c : ansi_cases) {
        fresh_console();
        for (const std::string& piece : c.pieces) local_write(piece);
        SCOPED_TRACE("case " + std::to_string(c.number));
        EXPECT_EQ(local_where_x(), c.column);
        EXPECT_EQ(local_where_y(), c.row);
        EXPECT_EQ(int(text_attribute()), c.attribute);
        EXPECT_EQ(row_text(1).substr(0, c.row1.size()), c.row1);
    }
}

TEST(LocalConsoleAnsi, WordTakesTheColourOfTheSequence) {
    fresh_console();
    local_write("\x1b[0;1;33mWord\x1b[0m.");
    for (int x = 1; x <= 4; x++) EXPECT_EQ(local_cell(x, 1).attribute, 14) << x;
    EXPECT_EQ(local_cell(5, 1).attribute, 7);
    EXPECT_EQ(local_cell(5, 1).glyph, '.');
}

TEST(LocalConsoleAnsi, ColourMapForEverySgrColour) {
    const int pc_colour[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    for (int i = 0; i < 8; i++) {
        fresh_console();
        local_write("\x1b[0;3" + std::to_string(i) + ";4" + std::to_string(7 - i) + "m");
        EXPECT_EQ(int(text_attribute()), pc_colour[i] + 16 * pc_colour[7 - i]) << "SGR colour " << i;
    }
}

TEST(LocalConsoleAnsi, MonochromeDropsForegroundOnColouredBackground) {
    fresh_console();
    current_screen().monochrome = true;
    local_write("\x1b[31;44m");
    EXPECT_EQ(int(text_attribute()), 16);
    local_write("\x1b[0;31m");
    EXPECT_EQ(int(text_attribute()), 4);
}

TEST(LocalConsoleAnsi, CursorMovesSetResyncFlagOthersDoNot) {
    fresh_console();
    local_write("\x1b[1;33mtext\x1b[K\x1b[s");
    EXPECT_FALSE(take_local_resync());
    local_write("\x1b[2B");
    EXPECT_TRUE(take_local_resync());
    EXPECT_FALSE(take_local_resync());
    local_write("\x1b[u");
    EXPECT_TRUE(current_screen().resync);
}

TEST(LocalConsoleWriter, ControlCharactersAndGlyphs) {
    fresh_console();
    local_write("\x07" "ab\bX\x0c\x01\x1a\xdb");
    EXPECT_EQ(current_screen().bells, 1);
    EXPECT_EQ(row_text(1).substr(0, 6), std::string("aX\x0c\x01\x1a\xdb"));
    local_write("\r\b");  // BS at the left edge stays
    EXPECT_EQ(local_where_x(), 1);
    local_write("\ny");   // LF keeps the column
    EXPECT_EQ(local_cell(1, 2).glyph, 'y');
    local_write("\n\rz");
    EXPECT_EQ(local_cell(1, 3).glyph, 'z');
}

// Long texts are scanned for controls a word at a time: glyphs below 14 that are no
// controls, and controls at every place in a word, land as a byte-by-byte writer puts them.
TEST(LocalConsoleWriter, LongTextsWithLowGlyphsAndControlsAtAnyPlace) {
    const std::string glyphs = "\x01\x02\x03\x04\x05\x06\x09\x0b\x0c\x0e\x1a" "abcdefghijklm";
    for (size_t at = 0; at < 16; at++) {
        for (char control : {'\a', '\b', '\n', '\r'}) {
            SCOPED_TRACE("control " + std::to_string(int(control)) + " at " + std::to_string(at));
            fresh_console();
            std::string text = glyphs;
            text.insert(at, 1, control);
            local_write(text);
            // What a writer taking one byte at a time leaves on the first two rows.
            std::string rows[2] = {std::string(local_columns, ' '), std::string(local_columns, ' ')};
            int x = 0, y = 0;
            for (char c : text) {
                if (c == '\a') continue;
                if (c == '\b') x = x > 0 ? x - 1 : 0;
                else if (c == '\n') y++;
                else if (c == '\r') x = 0;
                else rows[y][size_t(x++)] = c;
            }
            EXPECT_EQ(row_text(1), rows[0]);
            EXPECT_EQ(row_text(2), rows[1]);
            EXPECT_EQ(local_where_x(), x + 1);
            EXPECT_EQ(current_screen().bells, control == '\a' ? 1 : 0);
        }
    }
    // A run longer than the row wraps at the window's edge.
    fresh_console();
    local_write(std::string(79, 'w') + "\x01xyz");
    EXPECT_EQ(row_text(1), std::string(79, 'w') + "\x01");
    EXPECT_EQ(row_text(2).substr(0, 4), "xyz ");
}

TEST(LocalConsoleWriter, ScrollsOnlyTheWindow) {
    fresh_console();
    local_goto(1, 24);
    local_write("status");
    caller_window(23);
    for (int i = 1; i <= 24; i++) local_write("line " + std::to_string(i) + "\r\n");
    // 24 lines and a final line end in a 23-row window: lines 1 and 2 scrolled off.
    EXPECT_EQ(row_text(1).substr(0, 7), "line 3 ");
    EXPECT_EQ(row_text(22).substr(0, 7), "line 24");
    EXPECT_EQ(row_text(23).substr(0, 3), "   ");
    EXPECT_EQ(row_text(24).substr(0, 6), "status");
    EXPECT_EQ(local_where_y(), 23);
}

TEST(LocalConsoleWriter, FullLineWrapsAndScrollsAtTheBottom) {
    fresh_console();
    local_goto(1, 25);
    local_write(std::string(80, 'w'));
    EXPECT_EQ(row_text(24), std::string(80, 'w'));
    EXPECT_EQ(local_where_y(), 25);
    EXPECT_EQ(local_where_x(), 1);
}

// A straightforward screen to hold the record against: every scroll moves every cell.
struct reference_screen {
    host_cell cells[local_max_rows][local_columns];  // blank in attribute 7 (host_cell's own)
    int left = 1, top = 1, right = 80, bottom = 25;
    int x = 1, y = 1;
    uint8_t attribute = 7;
    bool cursor_hidden = false;  // hide_cursor hides it, any text shows it again
    int advances = 0;            // line feeds and wraps so far

    // The window, and the cursor at its top left, as local_window sets them.
    void window(int new_left, int new_top, int new_right, int new_bottom) {
        left = new_left, top = new_top, right = new_right, bottom = new_bottom;
        x = left, y = top;
    }

    void blank(int row, int from, int to) {
        for (int c = from; c <= to; c++) cells[row - 1][c - 1] = host_cell{' ', attribute};
    }
    void line_feed() {
        advances++;
        if (y < bottom) {
            y++;
            return;
        }
        for (int row = top; row < bottom; row++)
            for (int c = left; c <= right; c++) cells[row - 1][c - 1] = cells[row][c - 1];
        blank(bottom, left, right);
    }
    void write(const std::string& text) {
        if (!text.empty()) cursor_hidden = false;
        for (char ch : text) {
            uint8_t c = uint8_t(ch);
            if (c == '\a') continue;
            if (c == '\b') {
                if (x > left) x--;
            } else if (c == '\n') {
                line_feed();
            } else if (c == '\r') {
                x = left;
            } else {
                cells[y - 1][x - 1] = host_cell{c, attribute};
                if (++x > right) {
                    x = left;
                    line_feed();
                }
            }
        }
    }
};

// What the console holds (and, when drawn, what the host was given) is the reference's.
host_cell drawn_cells[local_max_rows][local_columns];
int drawn_rows = 0;
void copying_draw(const host_cell* cells, int rows, int, int, bool) {
    drawn_rows = rows;
    for (int i = 0; i < rows * local_columns; i++) drawn_cells[i / local_columns][i % local_columns] = cells[i];
}

// Pieces of output for the writer: line ends, lone CRs and LFs, BS, BEL, low glyphs, blanks.
const std::string writer_words[] = {"\r\n", "\n", "\r", "\b", "\a", "\x01\x09\x0c\x0e", " ", "\xdb\xb0"};

// The record's rows 1 to record_rows, and the drawn cells of rows 1 to drawn_rows, hold the
// reference's cells.
::testing::AssertionResult record_is_reference(const reference_screen& ref, int record_rows, int drawn_rows_to_check) {
    for (int row = 1; row <= record_rows; row++) {
        for (int column = 1; column <= local_columns; column++) {
            host_cell want = ref.cells[row - 1][column - 1];
            host_cell got = local_cell(column, row);
            if (got.glyph != want.glyph || got.attribute != want.attribute)
                return ::testing::AssertionFailure() << "cell " << column << "," << row << ": " << int(got.glyph)
                                                     << "/" << int(got.attribute) << " for " << int(want.glyph)
                                                     << "/" << int(want.attribute);
            if (row > drawn_rows_to_check) continue;
            host_cell shown = drawn_cells[row - 1][column - 1];
            if (shown.glyph != want.glyph || shown.attribute != want.attribute)
                return ::testing::AssertionFailure() << "drawn cell " << column << "," << row;
        }
    }
    return ::testing::AssertionSuccess();
}

// Long runs of output scroll windows many times over (full-width ones by their row map,
// narrower ones by moving cells); windows, clears and cursor moves come between the runs.
TEST(LocalConsoleWriter, ScrollingWindowsMatchAScreenThatMovesEveryCell) {
    struct window_case {
        int number;
        int screen_rows;
        int left, top, right, bottom;
    } cases[] = {
        {1, 25, 1, 1, 80, 25},   // the whole screen
        {2, 25, 1, 1, 80, 23},   // the caller's window above the status rows
        {3, 50, 1, 1, 80, 48},
        {4, 50, 1, 1, 80, 50},
        {5, 50, 1, 7, 80, 19},   // full width, in the middle of the screen
        {6, 25, 11, 3, 70, 20},  // narrower: cells move
        {7, 50, 1, 1, 79, 48},
        {8, 25, 1, 1, 80, 1},    // one row
    };
    for (int pass = 0; pass < 2; pass++) {
        fresh_console();  // each window starts on rows turned by the windows before it
        local_console_use_rows(50);
        host_console.draw = copying_draw;
        reference_screen ref;
        std::mt19937 random(1993);
        for (int step = 0; step < 16; step++) {
            const window_case& c = cases[size_t(pass == 0 ? step % 8 : 7 - step % 8)];
            SCOPED_TRACE("pass " + std::to_string(pass) + " step " + std::to_string(step) + " case " +
                         std::to_string(c.number));
            local_console_use_rows(c.screen_rows);
            local_window(c.left, c.top, c.right, c.bottom);
            ref.window(c.left, c.top, c.right, c.bottom);
            int height = c.bottom - c.top + 1, width = c.right - c.left + 1;
            for (int piece = 0; piece < 300; piece++) {
                switch (random() % 12) {
                case 0: {
                    uint8_t attribute = uint8_t(random());
                    set_text_attribute(attribute);
                    ref.attribute = attribute;
                    break;
                }
                case 1: {
                    int column = 1 + int(random() % unsigned(width)), row = 1 + int(random() % unsigned(height));
                    local_goto(column, row);
                    ref.x = c.left + column - 1, ref.y = c.top + row - 1;
                    break;
                }
                case 2:
                    local_clear_eol();
                    ref.blank(ref.y, ref.x, ref.right);
                    break;
                case 3:
                    if (random() % 8 == 0) {
                        local_clear();
                        for (int row = ref.top; row <= ref.bottom; row++) ref.blank(row, ref.left, ref.right);
                        ref.x = ref.left, ref.y = ref.top;
                    }
                    break;
                default: {
                    std::string text;
                    int length = int(random() % 120);
                    while (int(text.size()) < length) {
                        if (random() % 4 == 0) text += writer_words[random() % 8];
                        else text += char('a' + random() % 26);
                    }
                    local_plain_write(text);
                    ref.write(text);
                }
                }
                ASSERT_EQ(local_where_x(), ref.x - c.left + 1) << piece;
                ASSERT_EQ(local_where_y(), ref.y - c.top + 1) << piece;
            }
            local_console_draw();
            ASSERT_EQ(drawn_rows, c.screen_rows);
            ASSERT_TRUE(record_is_reference(ref, local_max_rows, c.screen_rows));
        }
    }
}

// Text that moves the cursor by one line feed or wrap from the given window-relative column:
// a line and its CR LF, a lone LF (the column stays), a line overwritten after a CR, or glyphs
// to the window's edge. Lines are often short, so that what a row held before still shows.
std::string one_advance(std::mt19937& random, int column, int width) {
    auto glyphs = [&](int most) {
        int length = int(random() % 2 == 0 ? random() % 8 : random() % unsigned(width));
        return std::string(size_t(std::min(length, most)), char('a' + random() % 26));
    };
    int room = width - column - 1;  // glyphs that fit before the edge
    switch (random() % 6) {
    case 0: return "\n";
    case 1: return std::string(size_t(room + 1), char('A' + random() % 26));
    case 2: return glyphs(room) + "\r" + glyphs(room) + "\n";
    default: return glyphs(room) + "\r\n";
    }
}

// Output reaches the record at once or is deferred until the record is read, when lines
// that scrolled away meanwhile are not put: either way the record is the reference's. The
// record is read after runs of every length, short and long against the window's height;
// after runs that scroll the window just fewer, as many and just more times than it has
// rows, from any row; after runs longer than the deferred text holds; and with the window
// shortened by the status rows now and then.
TEST(LocalConsoleWriter, DeferredOutputLeavesTheRecordOfOutputPutAtOnce) {
    struct window_case {
        int screen_rows;
        int left, top, right, bottom;
    } cases[] = {{25, 1, 1, 80, 23}, {50, 1, 1, 80, 50}, {25, 11, 3, 70, 20},
                 {25, 1, 1, 80, 1},  {25, 1, 24, 80, 25}, {50, 1, 7, 80, 19}};
    std::mt19937 random(2026);
    for (const window_case& c : cases) {
        fresh_console();
        local_console_use_rows(c.screen_rows);
        host_console.draw = copying_draw;
        reference_screen ref;
        local_window(c.left, c.top, c.right, c.bottom);
        ref.window(c.left, c.top, c.right, c.bottom);
        const int width = c.right - c.left + 1;
        for (int run = 0; run < 120; run++) {
            SCOPED_TRACE("window " + std::to_string(c.left) + "," + std::to_string(c.top) + " run " +
                         std::to_string(run));
            if (run % 20 == 10 && c.bottom - c.top >= 3) {  // the status rows come and go
                int bottom = run % 40 == 10 ? c.bottom - 2 : c.bottom;
                local_window(c.left, c.top, c.right, bottom);
                ref.window(c.left, c.top, c.right, bottom);
            }
            const int height = ref.bottom - ref.top + 1;
            if (run % 3 != 0) {  // the attribute changes between runs, and the cursor moves up
                uint8_t attribute = uint8_t(random());
                set_text_attribute(attribute);
                ref.attribute = attribute;
                int row = random() % 3 == 0 ? 1 : 1 + int(random() % unsigned(height));  // the top row is the worst
                local_goto(1 + int(random() % 5), row);
                ref.x = ref.left + local_where_x() - 1, ref.y = ref.top + local_where_y() - 1;
            }
            if (random() % 5 == 0) {
                hide_cursor();
                ref.cursor_hidden = true;
            }
            auto put = [&](const std::string& text) {
                local_write(text);
                ref.write(text);
            };
            if (run % 40 == 39) {
                // More than the deferred text holds, in texts of up to 4096 bytes, and then with
                // longer ones among them.
                for (size_t size = 0; size < 140000;) {
                    std::string text;
                    size_t most = run % 80 == 79 && random() % 4 == 0 ? 4097 + random() % 200 : 3900 + random() % 197;
                    while (text.size() < most) text += std::string(60 + random() % 20, 'k') + "\r\n";
                    text.resize(most);
                    put(text);
                    size += text.size();
                }
            } else if (run % 2 == 0) {
                // Just enough line feeds and wraps to scroll every row of the window out, from
                // the row the cursor is on, give or take: one to three at a time, a short
                // text without any after them now and then.
                int target = 2 * height - 1 - (ref.y - ref.top) + int(random() % 4) - 2;
                for (int start = ref.advances; ref.advances - start < target;) {
                    std::string text;
                    for (int n = 1 + int(random() % 3); n > 0 && ref.advances - start < target; n--) {
                        std::string piece = one_advance(random, ref.x - ref.left, width);
                        text += piece;
                        ref.write(piece);
                    }
                    local_write(text);
                }
                if (random() % 3 == 0) put(std::string(random() % unsigned(width - (ref.x - ref.left)), 'z'));
            } else {
                // Few texts, about one to two windows of lines (where what the window held before
                // may still show), or many.
                int texts = int(random() % 3 == 0   ? random() % 8
                                : random() % 2 == 0 ? height + int(random() % unsigned(height + 2))
                                                    : random() % 400);
                for (int i = 0; i < texts; i++) {
                    std::string text;
                    switch (random() % 8) {
                    case 0: text = std::string(size_t(random() % 300), char('A' + random() % 26)); break;  // wraps
                    case 1:
                        for (int w = int(random() % 12); w > 0; w--) text += writer_words[random() % 8];
                        break;
                    default:  // a display's line and its CR LF
                        text = std::string(size_t(random() % 82), char('a' + random() % 26)) + "\r\n";
                    }
                    put(text);
                }
            }
            local_console_draw();
            ASSERT_EQ(local_where_x(), ref.x - ref.left + 1);
            ASSERT_EQ(local_where_y(), ref.y - ref.top + 1);
            ASSERT_EQ(current_screen().cursor_hidden, ref.cursor_hidden);
            ASSERT_TRUE(record_is_reference(ref, c.screen_rows, c.screen_rows));
        }
    }
}

// Blocks of plain lines (glyphs, low ones too, each line with its CR LF) put by
// local_write_plain_lines, between other output, leave the record and the cursor that
// local_write of the same texts leaves, in windows of every shape, whenever the record is
// read. Blocks are often about as long as the window is high.
TEST(LocalConsoleWriter, PlainLinesLeaveWhatTheWriterLeaves) {
    struct window_case {
        int screen_rows;
        int left, top, right, bottom;
    } cases[] = {{25, 1, 1, 80, 23}, {50, 1, 1, 80, 50}, {25, 11, 3, 70, 20}, {25, 1, 1, 80, 1}, {50, 1, 7, 80, 19}};
    std::mt19937 random(20270103);
    for (const window_case& c : cases) {
        const unsigned seed = unsigned(random());
        std::vector<host_cell> screens[2];  // the record each time it is read, the cursor after it
        for (int way = 0; way < 2; way++) {
            auto read_record = [&] {
                local_console_draw();
                for (int row = 1; row <= c.screen_rows; row++)
                    for (int column = 1; column <= local_columns; column++)
                        screens[way].push_back(local_cell(column, row));
                screens[way].push_back(host_cell{uint8_t(local_where_x()), uint8_t(local_where_y())});
            };
            fresh_console();
            local_console_use_rows(c.screen_rows);
            host_console.draw = copying_draw;
            local_window(c.left, c.top, c.right, c.bottom);
            const int height = c.bottom - c.top + 1;
            std::mt19937 steps(seed);
            for (int run = 0; run < 200; run++) {
                if (steps() % 6 == 0) {  // other output between the blocks
                    std::string text;
                    for (int w = int(steps() % 6); w > 0; w--) text += writer_words[steps() % 8];
                    text += std::string(size_t(steps() % 90), 'o');
                    local_write(text);
                    continue;
                }
                if (steps() % 9 == 0) set_text_attribute(uint8_t(steps()));
                std::string block;
                int lines = 1 + int(steps() % 2 == 0 ? steps() % 40 : std::max(0, height - 4 + int(steps() % 4))),
                    longest = 0;
                for (int i = 0; i < lines; i++) {
                    int length = int(steps() % 3 == 0 ? steps() % 82 : steps() % 30);
                    longest = std::max(longest, length);
                    for (int k = 0; k < length; k++)
                        block += steps() % 16 == 0 ? char(1 + steps() % 6) : char('A' + steps() % 26);
                    block += "\r\n";
                }
                if (way == 0) local_write_plain_lines(block, lines, longest);
                else local_write(block);
                if (steps() % 3 == 0) read_record();
            }
            read_record();
        }
        SCOPED_TRACE("window " + std::to_string(c.left) + "," + std::to_string(c.top));
        ASSERT_EQ(screens[0].size(), screens[1].size());
        const size_t per_read = size_t(c.screen_rows * local_columns + 1);
        for (size_t i = 0; i < screens[0].size(); i++) {
            ASSERT_EQ(screens[0][i].glyph, screens[1][i].glyph) << "read " << i / per_read << " cell " << i % per_read;
            ASSERT_EQ(screens[0][i].attribute, screens[1][i].attribute) << "read " << i / per_read << " cell " << i % per_read;
        }
    }
}

TEST(LocalConsoleWindow, GotoClearAndWindowLimits) {
    fresh_console();
    local_window(11, 5, 20, 6);
    EXPECT_EQ(current_screen().cursor_x, 11);
    EXPECT_EQ(current_screen().cursor_y, 5);
    local_goto(3, 2);
    EXPECT_EQ(local_where_x(), 3);
    EXPECT_EQ(local_where_y(), 2);
    local_goto(11, 1);  // outside: ignored
    EXPECT_EQ(local_where_x(), 3);
    local_goto(0, -4);  // below 1 counts as 1
    EXPECT_EQ(local_where_x(), 1);
    EXPECT_EQ(local_where_y(), 1);
    local_window(0, 1, 80, 25);  // invalid: ignored
    EXPECT_EQ(current_screen().window_left, 11);

    full_window();
    local_write(std::string(80, '#'));
    local_window(11, 1, 20, 2);
    reverse_colors();
    local_clear();
    EXPECT_EQ(row_text(1), std::string(10, '#') + std::string(10, ' ') + std::string(60, '#'));
    EXPECT_EQ(local_cell(11, 1).attribute, 112);
    EXPECT_EQ(local_cell(21, 1).attribute, 7);
}

TEST(LocalConsoleWindow, ColourOperationsAndRememberedAttribute) {
    fresh_console();
    normal_colors();
    EXPECT_EQ(text_attribute(), 15);
    remember_attribute();
    blink_colors();
    EXPECT_EQ(text_attribute(), 240);
    restore_attribute();
    EXPECT_EQ(text_attribute(), 15);
    hide_cursor();
    EXPECT_TRUE(current_screen().cursor_hidden);
    local_write("x");
    EXPECT_FALSE(current_screen().cursor_hidden);
}

int prepared_rows = 0;
int fake_prepare() { return prepared_rows; }

TEST(LocalConsoleInit, RowsFromTheHostAndTheBiosSwitches) {
    struct init_case {
        int number;
        int host_rows;
        const char* pcb;
        const char* ovcrt;
        bool direct;
        int text_rows;
    } cases[] = {
        {1, 50, nullptr, nullptr, true, 48},
        {2, 43, nullptr, nullptr, true, 41},
        {3, 60, nullptr, nullptr, true, 48},
        {4, 24, nullptr, nullptr, true, 23},
        {5, 0, nullptr, nullptr, true, 23},
        {6, 50, "/BIO", nullptr, false, 23},
        {7, 50, "X /bio", nullptr, true, 48},  // case as written
        {8, 50, nullptr, "1", false, 23},
        {9, 50, nullptr, "", true, 48},
    };
    for (const init_case& c : cases) {
        fresh_console();
        host_env_override("PCB", c.pcb);
        host_env_override("OVCRT", c.ovcrt);
        prepared_rows = c.host_rows;
        host_console.prepare = fake_prepare;
        console_init();
        SCOPED_TRACE("case " + std::to_string(c.number));
        EXPECT_EQ(direct_video, c.direct);
        EXPECT_EQ(int(text_rows), c.text_rows);
        EXPECT_EQ(current_screen().window_bottom, c.text_rows + 2);
    }
    reset_host_env();
}

TEST(LocalConsoleKeyboard, ExtendedKeysComeAsZeroAndScanCode) {
    fresh_console();
    EXPECT_FALSE(local_key_pressed());
    host_console_feed_keys(std::string("a\0\x3b", 3));
    EXPECT_TRUE(local_key_pressed());
    EXPECT_EQ(local_read_key(), 'a');
    EXPECT_EQ(local_read_key(), 0);
    EXPECT_EQ(local_read_key(), 0x3B);
    EXPECT_FALSE(local_key_pressed());
}

// Random output, escape-heavy, in random windows: the cursor never leaves the window.
TEST(LocalConsoleAnsi, RandomOutputKeepsTheCursorInTheWindow) {
    fresh_console();
    std::mt19937 random(1991);
    const char alphabet[] = "\x1b[;0123456789ABCDHJKfmsuz\r\n\b\x07x";
    for (int piece = 0; piece < 3000; piece++) {
        if (piece % 300 == 0) {
            int top = 1 + int(random() % 20), left = 1 + int(random() % 70);
            local_window(left, top, left + int(random() % (81 - left)), top + int(random() % (26 - top)));
        }
        std::string text;
        int length = int(random() % 12);
        for (int i = 0; i < length; i++) {
            text += random() % 8 == 0 ? char(random() % 256) : alphabet[random() % (sizeof alphabet - 1)];
        }
        local_write(text);
        const screen_record& s = current_screen();
        ASSERT_GE(s.cursor_x, s.window_left) << piece;
        ASSERT_LE(s.cursor_x, s.window_right) << piece;
        ASSERT_GE(s.cursor_y, s.window_top) << piece;
        ASSERT_LE(s.cursor_y, s.window_bottom) << piece;
    }
}

TEST(LocalConsoleGlyphs, CodePageTableRoundTrips) {
    EXPECT_EQ(cp437_to_unicode(0xDB), U'\u2588');
    EXPECT_EQ(cp437_to_unicode(0x0C), U'\u2640');
    EXPECT_EQ(cp437_to_unicode('A'), U'A');
    for (int g = 128; g < 256; g++) EXPECT_EQ(unicode_to_cp437(cp437_to_unicode(uint8_t(g))), g) << g;
}

}  // namespace
