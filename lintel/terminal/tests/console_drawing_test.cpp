// The sysop's screen during output: drawn at most every 40 ms while output runs, but always
// before the door blocks for a key; and a local key typed during a long display still seen.
// Every kind of wait hands queued output to the line before it draws, and draws before it
// blocks.
#include <gtest/gtest.h>

#include <string>

#include "lintel/support/give_up_time.h"
#include "tests/support/kit_fixture.h"

using namespace kit_test;

namespace {

// The fake host terminal: what it was last asked to draw.
int draws = 0;
std::string drawn_text;

// What the line had taken at the last draw.
std::string sent_at_draw;

void recording_draw(const host_cell* cells, int rows, int, int, bool) {
    draws++;
    sent_at_draw = fake_line.from_door;
    drawn_text.clear();
    for (int i = 0; i < rows * host_console_columns; i++) drawn_text += char(cells[i].glyph);
}

void use_recording_console() {
    draws = 0;
    drawn_text.clear();
    sent_at_draw.clear();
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

// The first block of a wait: what the sysop's screen showed and what the line had taken when
// it was last drawn; then the case's step that ends the wait.
struct first_block {
    bool seen = false;
    bool pending_drawn = false;
    std::string sent_when_drawn;
};
first_block at_first_block;
void (*end_the_wait)() = nullptr;
void (*clock_sleep)(int32_t) = nullptr;

void note_block() {
    if (at_first_block.seen) return;
    at_first_block.seen = true;
    at_first_block.pending_drawn = drawn_text.find("pending text") != std::string::npos;
    at_first_block.sent_when_drawn = sent_at_draw;
    if (end_the_wait) end_the_wait();
}
void sleep_noting_block(int32_t ms) {
    note_block();
    clock_sleep(ms);
}

TEST(ConsoleDrawing, EveryWaitSendsQueuedOutputThenDrawsThenBlocks) {
    struct wait_case {
        const char* name;
        bool bios;
        bool draw_due;       // the wait draws only when the 40 ms have passed
        void (*wait)();      // queues output for the caller, then waits
        void (*at_block)();  // ends the wait
        std::string sent_when_drawn;
    };
    static const std::string room_taken(100, 'r');
    const wait_case cases[] = {
        {"general wait", false, false, [] { com_send("echo"); give_up_time(); }, nullptr, "echo"},
        {"local key", false, false, [] { com_send("echo"); local_read_key(); }, [] { sysop_types("k"); },
         "echo"},
        {"room on the line", false, true,
         [] {
             fake_line.write_room = 0;
             for (int i = 0; i < 11; i++) com_send(std::string(255, 'r'));  // past 2700 queued
             fake_line.write_room = 100;
             fake_line.room_per_wait = com_queue_size;
             com_send("more");
         },
         nullptr, room_taken},
        {"the caller's resume byte", false, false,
         [] {
             com_send("held");
             caller_types("\x13");
             com_flush();
         },
         [] { caller_types("q"); }, ""},
        {"BIOS send", true, true,
         [] {
             fake_line.write_room = 3;
             fake_line.room_per_wait = 100;
             com_send("hello");
         },
         nullptr, "hel"},
        {"BIOS send, CTS low", true, true,
         [] {
             fake_line.cts = false;
             com_send("hello");
         },
         [] { fake_line.cts = true; }, ""},
    };
    for (const wait_case& c : cases) {
        SCOPED_TRACE(c.name);
        start_call();
        caller.bios_method = c.bios;
        com_open();
        use_recording_console();
        clock_sleep = host_clock.sleep_ms;
        host_clock.sleep_ms = sleep_noting_block;
        on_wait = note_block;
        at_first_block = first_block();
        end_the_wait = c.at_block;
        local_write("first\r\n");  // drawn at once: the next text waits for the gate
        local_write("pending text");
        if (c.draw_due) host_clock_advance(50);
        c.wait();
        ASSERT_TRUE(at_first_block.seen);
        EXPECT_TRUE(at_first_block.pending_drawn);
        EXPECT_EQ(at_first_block.sent_when_drawn, c.sent_when_drawn);
    }
    on_wait = nullptr;
    host_clock.sleep_ms = clock_sleep;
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
