#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>

#include "lintel/console/sysop_keys.h"
#include "lintel/terminal/debug_log.h"
#include "lintel/terminal/macros.h"
#include "lintel/terminal/screen_record.h"
#include "platform/host_printer.h"
#include "tests/support/kit_fixture.h"

using namespace kit_test;

namespace {

class Output : public ::testing::Test {
protected:
    void SetUp() override { start_call(test_day_at(14, 5)); }
    void TearDown() override {
        reset_debug_log();
        reset_host_printer();
        reset_host_line();
        reset_host_clock();
    }
};

// Each case: the switches, one local key pending, the text; what the caller, the local
// screen, last_line and type_ahead end with.
struct put_raw_case {
    const char* what;
    bool local_login;
    // This and alarm are two characters without a terminator: "-1" is on and " 0", with its
    // leading blank, is off.
    const char* display;  // PCBOARD.SYS offset 0
    const char* alarm;    // PCBOARD.SYS offset 6
    std::string keys;     // typed on the local keyboard before the call
    std::string text;
    std::string to_caller;
    std::string screen;   // row 1 of the local screen
    int bells;            // BELs sounded locally
    std::string last;
    std::string ahead;
};

// The steps differ in which copy of the text they change. With the alarm off, a leading bell still
// goes to the caller but is dropped from last_line and not sounded locally; a bell further on is
// kept. Display off leaves the local screen empty but not last_line. A call takes one local key,
// so "ab" leaves b waiting, and even an empty text takes one.
TEST_F(Output, PutRawTakesItsStepsInOrder) {
    const put_raw_case cases[] = {
        {"remote", false, "-1", "-1", "", "Hello", "Hello", "Hello", 0, "Hello", ""},
        {"local caller: nothing on the line", true, "-1", "-1", "", "Hi", "", "Hi", 0, "Hi", ""},
        {"display off: caller only", false, " 0", "-1", "", "Hi", "Hi", "", 0, "Hi", ""},
        {"bell with alarm on", false, "-1", "-1", "", "\aX", "\aX", "X", 1, "\aX", ""},
        {"bell with alarm off", false, "-1", " 0", "", "\aX", "\aX", "X", 0, "X", ""},
        {"a lone bell with alarm off", false, "-1", " 0", "", "\a", "\a", "", 0, "", ""},
        {"only a leading bell goes", false, "-1", " 0", "", "X\a", "X\a", "X", 1, "X\a", ""},
        {"empty text takes a key", false, "-1", "-1", "q", "", "", "", 0, "", "q"},
        {"one key per call", false, "-1", "-1", "ab", "Z", "Z", "Z", 0, "Z", "a"},
        {"227 from the keyboard is dropped", false, "-1", "-1", "\xe3", "Z", "Z", "Z", 0, "Z", ""},
    };
    int number = 0;
    for (const put_raw_case& c : cases) {
        number++;
        start_call(test_day_at(14, 5));
        caller.local_login = c.local_login;
        std::memcpy(caller.pcboard_sys + 0, c.display, 2);
        std::memcpy(caller.pcboard_sys + 6, c.alarm, 2);
        host_console_feed_keys(c.keys);
        put_raw(c.text);
        // The case number helps where the text itself is a bell or empty and would not show in a
        // message.
        SCOPED_TRACE(testing::Message() << "case " << number << ": " << c.what);
        EXPECT_EQ(sent(), c.to_caller);
        EXPECT_EQ(screen_row(1), c.screen);
        EXPECT_EQ(current_screen().bells, c.bells);
        EXPECT_EQ(std::string(last_line.view()), c.last);
        EXPECT_EQ(std::string(type_ahead.view()), c.ahead);
    }
}

TEST_F(Output, LastLineRestartsAtCarriageReturnAndKeeps255) {
    put_raw("abc");
    put_raw("def");
    EXPECT_EQ(last_line, "abcdef");
    // A text that begins with a carriage return empties last_line, and the characters after the
    // return in that same text aren't kept either.
    put_raw("\rxy");
    EXPECT_EQ(last_line, "");
    put_raw(std::string(200, 'a'));
    put_raw(std::string(100, 'b'));
    // 200 + 100 characters would make 300; the buffer stops at 255 without an error.
    EXPECT_EQ(last_line.size(), 255);
    EXPECT_EQ(last_line.last(), 'b');
}

TEST_F(Output, TheTextIsCopiedBeforeTheAbortLineChangesLastLine) {
    put_raw("prompt> ");
    // The value 9000 marks an abort still to be shown, so put_raw first sends ^K and a line end,
    // and these rewrite last_line. The text to put is last_line itself, so without an earlier copy
    // the second "prompt> " would be lost.
    line_counter = 9000;
    put_raw(last_line);
    EXPECT_EQ(sent(), "prompt> ^K\r\nprompt> ");
}

TEST_F(Output, TypeAheadDropsKeysWhenFull) {
    host_console_feed_keys(std::string(130, 'k') + "z");
    // One call for each of the 131 keys fed. The buffer holds 128, so two k and the z are taken
    // from the keyboard and dropped.
    for (int i = 0; i < 131; i++) put_raw("");
    EXPECT_EQ(type_ahead.size(), 128);
    EXPECT_EQ(type_ahead.last(), 'k');
}

TEST_F(Output, LocalCtrlKPurgesAndTheNextOutputShowsTheAbort) {
    type_ahead = "xyz";
    command_line = "A B C";
    // Made to look like unread input from the caller. The purge sets the count to 0 and the write
    // index to 1, the index of an empty queue.
    com_driver.receive.count = 5;
    com_driver.receive.write_index = 6;
    line_counter = 40;
    host_console_feed_keys("\x0b");
    put_raw("");
    EXPECT_EQ(line_counter, 9000);
    EXPECT_TRUE(type_ahead.empty());
    EXPECT_TRUE(command_line.empty());
    EXPECT_EQ(com_driver.receive.count, 0);
    EXPECT_EQ(com_driver.receive.write_index, 1);
    // The key itself sends nothing. The ^K waits for the next output, so it can't appear in the
    // middle of a text already being put.
    EXPECT_EQ(sent(), "");

    put_macro_line("word");
    EXPECT_EQ(sent(), "^K\r\nword\r\n");
    // Showing the abort moves the counter to 2000, and the line ends after ^K and after the word
    // add one each.
    EXPECT_EQ(line_counter, 2002);
    EXPECT_EQ(screen_row(1), "^K");
    EXPECT_EQ(screen_row(2), "word");
}

TEST_F(Output, ExtendedLocalKeyGoesToTheSysopKeys) {
    // Alt-P switches printer echo on; the key never reaches type_ahead.
    host_console_feed_keys(std::string("\0", 1) + char(scan_alt_p));
    put_raw("x");
    EXPECT_TRUE(caller.printer_echo);
    EXPECT_TRUE(type_ahead.empty());
}

TEST_F(Output, NewlineCountsLinesSignedWithinTheirRange) {
    // Counting stops at the top of the counter's range: only the caller's answers and
    // Ctrl-K move it into the stopped, aborted or abort-pending range.
    const struct {
        int16_t before;
        int16_t after;
    } cases[] = {{0, 1},       {1, 2},       {998, 999},   {999, 999},   {-30000, -29999},
                 {-1, 0},      {1000, 1001}, {1999, 1999}, {2000, 2001}, {2999, 3000},
                 {3000, 3000}, {3001, 3002}, {8000, 8000}};
    std::string line_ends;
    for (const auto& c : cases) {
        line_counter = c.before;
        put_newline();
        EXPECT_EQ(line_counter, c.after) << "from " << c.before;
        line_ends += "\r\n";
    }
    // The CR of the line end restarts last_line and the LF is kept, so one character remains. A
    // prompt line erased later is that much wider.
    EXPECT_EQ(last_line, "\n");
    EXPECT_EQ(sent(), line_ends);
}

TEST(LineCounterRanges, EachPredicateHoldsOnItsRangeAndNowhereElse) {
    // counting, counting a screen, stopped, stopped at More, aborted, prompt again, abort pending
    const struct {
        int16_t counter;
        bool in[7];
    } cases[] = {
        {-30000, {0, 0, 0, 0, 0, 0, 0}}, {1, {0, 0, 0, 0, 0, 0, 0}},    {2, {1, 1, 0, 0, 0, 0, 0}},
        {99, {1, 1, 0, 0, 0, 0, 0}},     {100, {1, 0, 0, 0, 0, 0, 0}},  {999, {1, 0, 0, 0, 0, 0, 0}},
        {1000, {0, 0, 1, 1, 0, 0, 0}},   {1999, {0, 0, 1, 1, 0, 0, 0}}, {2000, {0, 0, 1, 0, 1, 0, 0}},
        {3000, {0, 0, 1, 0, 1, 0, 0}},   {3001, {0, 0, 1, 0, 1, 1, 0}}, {8000, {0, 0, 1, 0, 1, 1, 0}},
        {8001, {0, 0, 1, 0, 1, 1, 1}},   {9000, {0, 0, 1, 0, 1, 1, 1}},
    };
    for (const auto& c : cases) {
        line_counter = c.counter;
        const bool got[7] = {output_counting(), output_counting_a_screen(), output_stopped(),
                             output_stopped_at_more(), output_aborted(), output_prompt_shown_again(),
                             output_abort_pending()};
        for (int i = 0; i < 7; i++) EXPECT_EQ(got[i], c.in[i]) << "counter " << c.counter << ", predicate " << i;
    }
    line_counter = 0;
}

// put_line leaves what put_text and put_newline leave, whether it sends the line and its end
// as one text or not: the caller's bytes, the screen, last_line, the counter and the keys.
// What output leaves behind, for two ways of putting the same text to be compared.
struct left_behind {
    std::string to_caller, screen, last, ahead;
    int16_t counter = 0;
    int bells = 0, x = 0, y = 0;
};

left_behind what_output_left() {
    com_flush();  // the interrupt method's queue reaches the line
    return {sent(), screen_text(), std::string(last_line.view()), std::string(type_ahead.view()), line_counter,
            current_screen().bells, local_where_x(), local_where_y()};
}

void expect_same(const left_behind& a, const left_behind& b) {
    EXPECT_EQ(a.to_caller, b.to_caller);
    EXPECT_EQ(a.screen, b.screen);
    EXPECT_EQ(a.last, b.last);
    EXPECT_EQ(a.ahead, b.ahead);
    EXPECT_EQ(a.counter, b.counter);
    EXPECT_EQ(a.bells, b.bells);
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
}

// The lengths 253 and 254 lie on both sides of the point where a line with its CR LF still fits
// 255 characters: 253 + 2 fits, 254 + 2 does not. The waiting key matters because one joined text
// and two separate texts give put_raw a different number of chances to pick it up.
TEST_F(Output, PutLineLeavesWhatTextAndNewlineLeave) {
    const struct {
        const char* what;
        std::string text;
        std::string keys;
        const char* alarm;
    } cases[] = {
        {"plain", "Hello", "", "-1"},
        {"empty", "", "", "-1"},
        {"colour sequence", "\x1b[1;33mYellow\x1b[0m", "", "-1"},
        {"leading bell, alarm off", "\aRing", "", " 0"},
        {"253 characters", std::string(253, 'x'), "", "-1"},
        {"254 characters", std::string(254, 'y'), "", "-1"},
        {"a local key waiting", "Key", "k", "-1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        left_behind results[2];
        for (int way = 0; way < 2; way++) {
            start_call(test_day_at(14, 5));
            std::memcpy(caller.pcboard_sys + 6, c.alarm, 2);
            for (int i = 0; i < 20; i++) put_line("warm");  // the first line ends look for carrier
            forget_sent();
            local_clear();
            // Fed after the warm-up lines, which would otherwise have taken the key themselves.
            host_console_feed_keys(c.keys);
            if (way == 0) {
                put_line(c.text);
            } else {
                put_text(c.text);
                put_newline();
            }
            results[way] = what_output_left();
        }
        expect_same(results[0], results[1]);
    }
}

// Splits off a line as the text file reader takes it: up to CR LF, a lone LF or a lone CR,
// at most 255 characters kept.
std::string take_line(std::string_view& text) {
    size_t end = text.find_first_of("\r\n");
    if (end == std::string_view::npos) end = text.size();
    // A line of 300 characters gives its first 255. The other 45 are dropped and not carried into
    // the next line, because the whole line is removed from text below.
    std::string line(text.substr(0, std::min<size_t>(end, 255)));
    size_t next = end;
    // Steps over two characters for CR LF and one for a lone CR or LF. At the end of the text
    // nothing is added, so a last line without an end is taken whole and the text becomes empty.
    if (next < text.size()) next += text[next] == '\r' && next + 1 < text.size() && text[next + 1] == '\n' ? 2 : 1;
    text.remove_prefix(next);
    return line;
}

// A call on the BIOS or the interrupt method past its first line ends (they look for carrier),
// with nothing sent yet and a blank local screen; the alarm setting (nullptr = as it is), the
// line counter and the local keys as given.
void start_warm_call(bool bios, const char* alarm, int16_t counter, const std::string& keys) {
    start_call(test_day_at(14, 5));
    if (alarm) std::memcpy(caller.pcboard_sys + 6, alarm, 2);
    if (!bios) {
        caller.bios_method = false;
        com_open();
    }
    for (int i = 0; i < 20; i++) put_line("warm");  // the first line ends look for carrier
    com_flush();
    forget_sent();
    local_clear();
    line_counter = counter;
    host_console_feed_keys(keys);
}

// A display's whole lines put together leave what put_line of each leaves, on both methods
// and with each thing that must keep them apart somewhere among them.
TEST_F(Output, EndedLinesPutTogetherLeaveWhatPutLineLeaves) {
    auto lines_of = [](int count, size_t width) {
        std::string text;
        for (int i = 0; i < count; i++) text += std::string(width, char('a' + i % 26)) + "\r\n";
        return text;
    };
    const struct {
        const char* what;
        std::string text;
        std::string keys;
        int16_t counter;
    } cases[] = {
        {"lines of a display", lines_of(100, 78), "", 1},
        {"more than the queue's room", lines_of(60, 200), "", 1},
        {"253, 254 and 300 characters", lines_of(2, 253) + lines_of(1, 254) + lines_of(1, 300) + lines_of(3, 5), "", 1},
        {"lone LF and lone CR ends", "one\ntwo\rthree\r\nfour\r\n", "", 1},
        {"bells, a colour and a backspace", "\aring\r\nin\ax\r\n\x1b[1;33mY\x1b[0m\r\nb\bs\r\n" + lines_of(30, 60), "", 1},
        {"the last line without an end", lines_of(5, 40) + "prompt", "", 1},
        {"a local key waiting", lines_of(20, 70), "k", 1},
        {"lines wider than the screen", lines_of(10, 100) + lines_of(40, 79) + lines_of(3, 80), "", 1},
        {"lines as wide as the screen", lines_of(150, 80), "", 1},
        {"counting up to its ceiling", lines_of(40, 10), "", 990},
        {"non-stop", lines_of(40, 10), "", line_counter_non_stop},
    };
    for (bool bios : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(bios ? "BIOS: " : "interrupt: ") + c.what);
            left_behind results[2];
            for (int way = 0; way < 2; way++) {
                start_warm_call(bios, nullptr, c.counter, c.keys);
                std::string_view text = c.text;
                while (!text.empty()) {
                    size_t put = way == 0 ? put_ended_lines(text) : 0;
                    if (put > 0) text.remove_prefix(put);
                    else put_line(take_line(text));
                }
                results[way] = what_output_left();
            }
            expect_same(results[0], results[1]);
        }
    }
}

// Random displays of the pieces that keep lines apart or join them, on both methods: the
// lines put together (put_ended_lines, else put_line's line at once) leave what put_text and
// put_newline of each line leave.
TEST_F(Output, RandomDisplaysLeaveWhatThePlainPathLeaves) {
    std::mt19937 random(20270103);
    auto random_line = [&random] {
        std::string line;
        switch (random() % 6) {
        case 0: line = "\a"; break;                      // a leading bell
        case 1: line = "\x1b[1;3" + std::to_string(random() % 8) + "m"; break;
        default: break;
        }
        line += std::string(size_t(random() % 4 == 0 ? random() % 300 : random() % 80), char('a' + random() % 26));
        if (random() % 10 == 0) line.insert(line.size() / 2, random() % 2 ? "\b" : "\a");
        if (random() % 12 == 0) line.insert(line.size() / 2, "\x01\x09\x0c");  // low glyphs
        return line;
    };
    const char* const ends[] = {"\r\n", "\r\n", "\r\n", "\r\n", "\n", "\r"};
    const int16_t counters[] = {1, 1, 990, line_counter_non_stop};
    for (int round = 0; round < 60; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::string display;
        for (int i = int(random() % 120); i > 0; i--) display += random_line() + ends[random() % std::size(ends)];
        if (random() % 2) display += random_line();  // the last line without an end
        const bool bios = random() % 2;
        const int16_t counter = counters[random() % std::size(counters)];
        const std::string keys = random() % 4 == 0 ? "k" : "";
        const char* alarm = random() % 2 ? "-1" : " 0";
        left_behind results[3];
        for (int way = 0; way < 3; way++) {
            start_warm_call(bios, alarm, counter, keys);
            std::string_view text = display;
            while (!text.empty()) {
                size_t put = way == 0 ? put_ended_lines(text) : 0;
                if (put > 0) {
                    text.remove_prefix(put);
                    continue;
                }
                std::string line = take_line(text);
                if (way < 2) {
                    put_line(line);
                } else {
                    put_text(line);
                    put_newline();
                }
            }
            results[way] = what_output_left();
        }
        expect_same(results[0], results[2]);
        expect_same(results[1], results[2]);
    }
}

// goto_xy takes column then row, but the sequence names the row first, so (1, 10) sends 10;1. The
// values 0 and 255 go out as given. put_line leaves $RED$ as text, while put_macro_text replaces
// it, here with nothing because graphics are off.
TEST_F(Output, PlainOperationsSendTheirBytes) {
    const struct {
        const char* what;
        void (*put)();
        std::string expected;
    } cases[] = {
        {"goto_xy(1, 10)", [] { goto_xy(1, 10); }, "\x1b[10;1f"},
        {"goto_xy(0, 255)", [] { goto_xy(0, 255); }, "\x1b[255;0f"},
        {"clear_screen", [] { clear_screen(); }, "\x1b[2J"},
        {"clear_to_eol", [] { clear_to_eol(); }, "\x1b[K"},
        {"put_spaces(0)", [] { put_spaces(0); }, ""},
        {"put_spaces(3)", [] { put_spaces(3); }, "   "},
        {"put_bell", [] { put_bell(); }, "\a"},
        {"put_line", [] { put_line("$RED$"); }, "$RED$\r\n"},
        {"put_macro_text, graphics off", [] { put_macro_text("$RED$a"); }, "a"},
        {"put_default_color, graphics on", [] { caller.graphics = true; put_default_color(); },
         "\x1b[0m"},
    };
    for (const auto& c : cases) {
        start_call(test_day_at(14, 5));
        c.put();
        EXPECT_EQ(sent(), c.expected) << c.what;
    }
}

TEST_F(Output, ErasePromptLine) {
    // Graphics on: back to column 1 and clear to the end of the line.
    caller.graphics = true;
    put_raw("Prompt? ");
    fake_line.from_door.clear();
    erase_prompt_line(3);
    EXPECT_EQ(sent(), "\r\x1b[K\x1b[0m");

    // Graphics off: blanks over the prompt and the extra width, taken modulo 256.
    const struct {
        int prompt;
        int extra;
        int blanks;
    } cases[] = {{8, 3, 11}, {0, 0, 0}, {250, 10, 4}};
    for (const auto& c : cases) {
        start_call(test_day_at(14, 5));
        put_raw(std::string(size_t(c.prompt), 'p'));
        fake_line.from_door.clear();
        erase_prompt_line(c.extra);
        EXPECT_EQ(sent(), "\r" + std::string(size_t(c.blanks), ' ') + "\r")
            << c.prompt << " + " << c.extra;
    }
}

// The limit of 128 holds for the printer alone; the caller still receives all 200 characters. A
// time-out after two characters turns the echo off and writes " 0" at offset 2, but the rest of
// the text still reaches the caller.
TEST_F(Output, PrinterEchoGetsTheFirst128CharactersAndStopsOnTimeOut) {
    caller.system_settings.printer_port = 1;
    caller.printer_echo = true;
    put_raw(std::string(200, 'p'));
    EXPECT_EQ(printed, std::string(128, 'p'));
    EXPECT_TRUE(caller.printer_echo);

    printed.clear();
    printer_timeout_after = 2;
    std::memcpy(caller.pcboard_sys + 2, "-1", 2);
    put_raw("abcdef");
    EXPECT_EQ(printed, "ab");
    EXPECT_FALSE(caller.printer_echo);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(caller.pcboard_sys + 2), 2), " 0");
    EXPECT_EQ(sent(), std::string(200, 'p') + "abcdef");

    // The erase of a prompt line feeds the printer a line.
    printed.clear();
    printer_timeout_after = -1;
    // Switched on again because the time-out above switched it off.
    caller.printer_echo = true;
    // With last_line empty and no extra width the erase has no blanks, so the printer gets the
    // line feed and then the two carriage returns.
    last_line.clear();
    erase_prompt_line(0);
    EXPECT_EQ(printed, "\n\r\r");
}

TEST_F(Output, DebugLogGetsEveryTextWithoutLineEnds) {
    std::string path = testing::TempDir() + "output_debug.out";
    std::remove(path.c_str());
    caller.debug_log_name = path;
    open_debug_log();
    ASSERT_TRUE(caller.debug_log_open);
    // With the alarm off, the leading bell of the second text is dropped from last_line. The log
    // still has to show it, since it records the text as it was given.
    std::memcpy(caller.pcboard_sys + 6, " 0", 2);
    put_raw("one");
    put_raw("\atwo");
    put_newline();
    close_debug_log();
    std::ifstream in(path, std::ios::binary);
    std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(log, "one\atwo\r\n");
    std::remove(path.c_str());
}

// The fields are first given wrong values, so the checks show that output_init sets them itself.
// The transmit queue loses its count and its old bytes as well.
TEST_F(Output, ProgramStartSetUp) {
    caller.debug_log_open = true;
    com_driver.transmit.count = 7;
    com_driver.transmit.bytes[3] = 'x';
    color_table[5] = "9";
    output_init();
    EXPECT_EQ(color_table[5], "0;1;35");
    EXPECT_FALSE(caller.debug_log_open);
    EXPECT_EQ(com_driver.transmit.count, 0);
    EXPECT_EQ(com_driver.transmit.bytes[3], 0);
}

}  // namespace
