// The sysop's screen during output: drawn at most every 40 ms while output runs, but always
// before the door blocks for a key; and a local key typed during a long display still seen.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/kit_fixture.h"

using namespace kit_test;

namespace {

// The fake host terminal: what it was last asked to draw.
int draws = 0;
std::string drawn_text;

void recording_draw(const host_cell* cells, int rows, int, int, bool) {
    draws++;
    drawn_text.clear();
    for (int i = 0; i < rows * host_console_columns; i++) drawn_text += char(cells[i].glyph);
}

void use_recording_console() {
    draws = 0;
    drawn_text.clear();
    host_console.draw = recording_draw;
}

bool drawn_at_first_wait = false;
int draws_at_first_wait = 0;

TEST(ConsoleDrawing, ScreenIsDrawnBeforeTheDoorBlocksForAKey) {
    start_call();  // the fake clock stands still until the door waits
    use_recording_console();
    for (int i = 1; i <= 30; i++) put_line("display line " + std::to_string(i));
    put_text("Your guess? ");
    drawn_at_first_wait = false;
    draws_at_first_wait = -1;
    on_wait = [] {
        if (draws_at_first_wait >= 0) return;
        draws_at_first_wait = draws;
        drawn_at_first_wait = drawn_text.find("display line 30") != std::string::npos &&
                              drawn_text.find("Your guess? ") != std::string::npos;
        host_console_feed_keys("y");
    };
    EXPECT_EQ(get_key(), 'y');
    EXPECT_TRUE(drawn_at_first_wait);
    // During the output (no time passed) the screen was drawn once, then once before the wait.
    EXPECT_EQ(draws_at_first_wait, 2);
}

int64_t type_at_ms = 0;
bool typed = false;
int key_reads = 0;

// The terminal's keys: the sysop types x once the time has come.
void scripted_read_keys() {
    key_reads++;
    if (!typed && host_monotonic_ms() >= type_at_ms) {
        host_console_queue_key('x');
        typed = true;
    }
}

TEST(ConsoleDrawing, LocalKeyTypedDuringALongOutputIsSeen) {
    start_call();
    use_recording_console();
    host_console.read_keys = scripted_read_keys;
    typed = false;
    key_reads = 0;
    type_at_ms = host_monotonic_ms() + 200;
    constexpr int lines = 1000;
    for (int i = 1; i <= lines; i++) {
        put_line("display line " + std::to_string(i));
        host_clock_advance(1);  // a line a millisecond
    }
    EXPECT_TRUE(typed);
    EXPECT_EQ(type_ahead.view(), "x");
    // The terminal is read now and then, not at every piece of output.
    EXPECT_LT(key_reads, lines);
    EXPECT_LT(draws, lines);
}

// Output that comes slowly without blocking (a line every 20 ms): each line is on the drawn
// screen within 100 ms, and a key typed meanwhile is taken at the next line.
TEST(ConsoleDrawing, SlowOutputIsDrawnAndItsKeysSeenAtOnce) {
    start_call();
    use_recording_console();
    host_console.read_keys = scripted_read_keys;
    typed = false;
    type_at_ms = host_monotonic_ms() + 200;
    int line_seeing_the_key = 0;
    for (int i = 1; i <= 20; i++) {
        put_line("display line " + std::to_string(i) + ".");
        if (i > 5) {
            EXPECT_NE(drawn_text.find("display line " + std::to_string(i - 5) + "."), std::string::npos) << i;
        }
        if (line_seeing_the_key == 0 && type_ahead.view() == "x") line_seeing_the_key = i;
        host_clock_advance(20);
    }
    EXPECT_EQ(line_seeing_the_key, 11);  // typed after line 10, at 200 ms
}

}  // namespace
