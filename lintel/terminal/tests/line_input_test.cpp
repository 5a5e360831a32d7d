// get_key's waiting loop and the line editor against a scripted caller, keyboard and clock;
// the command-line word readers.
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/kit_fixture.h"

using namespace kit_test;

namespace {

const std::string rub = "\b \b";
const std::string refused = "\x18\x18\x18\b\b\b   \b\b\b";
const std::string full = "\a\x18\b \b";

std::vector<int> bell_seconds;
int bells_seen = 0;
int call_start = 0;

void note_bells() {
    std::string out = sent();
    int bells = 0;
    for (char c : out) bells += c == '\a';
    for (; bells_seen < bells; bells_seen++) bell_seconds.push_back(clock_seconds() - call_start);
}

TEST(GetKey, KeyboardTimeoutBellsThenEndsTheCall) {
    start_call();
    caller.system_settings.keyboard_timeout = 3;
    bell_seconds.clear();
    bells_seen = 0;
    call_start = clock_seconds();
    on_wait = note_bells;

    EXPECT_EQ(get_key(), 227);
    EXPECT_TRUE(caller.end_of_call);
    EXPECT_EQ(bell_seconds, (std::vector<int>{115, 118, 122, 150, 175, 178}));
    EXPECT_EQ(clock_seconds() - call_start, 180);
    EXPECT_NE(sent().find("Keyboard Time Expired!"), std::string::npos);
    // The wait never spins, nor wakes more than once a second: each pass that found nothing
    // blocked until the next second, and every second's work was still done on time.
    EXPECT_GE(waits, 175);
    EXPECT_LE(waits, 181);
}

// A wait that starts inside a second blocks to its end, and each later one for a whole
// second; the time limit still ends the call on its minute.
TEST(GetKey, WaitsEndOnTheSecondAndTheTimeLimitOnItsMinute) {
    host_date_time start = test_day_at(10, 0);
    start.second = 30;
    start.hundredth = 50;
    start_world(start);
    start_remote_caller(600, 1);
    caller.run_mode = '-';
    std::vector<int> hundredths;
    static std::vector<int>* seen;
    seen = &hundredths;
    on_wait = [] { seen->push_back(host_now().hundredth); };

    EXPECT_EQ(get_key(), 227);
    EXPECT_NE(sent().find("Time Limit Exceeded!"), std::string::npos);
    host_date_time end = host_now();
    EXPECT_EQ(end.minute * 6000 + end.second * 100 + end.hundredth, 1 * 6000);
    ASSERT_EQ(waits, 30);  // 30.5 s to the minute: half a second, then 29 whole ones
    EXPECT_EQ(hundredths[0], 50);
    for (size_t i = 1; i < hundredths.size(); i++) EXPECT_EQ(hundredths[i], 0) << "wait " << i;
}

TEST(GetKey, NoTimeoutWhenZeroMinutes) {
    start_call();
    caller.system_settings.keyboard_timeout = 0;
    call_start = clock_seconds();
    on_wait = [] {
        if (clock_seconds() - call_start >= 1000 && fake_line.to_door.empty()) caller_types("x");
    };
    EXPECT_EQ(get_key(), 'x');
    EXPECT_FALSE(caller.end_of_call);
    EXPECT_EQ(sent().find('\a'), std::string::npos);
    EXPECT_TRUE(key_from_remote);
}

TEST(GetKey, SourcesInOrder) {
    struct source_case {
        const char* name;
        std::string type_ahead_keys, local_keys, remote_keys;
        int16_t counter;
        int expected;
        int from_remote;  // -1: not looked at
    };
    const source_case cases[] = {
        {"type-ahead first", "t", "l", "r", 1, 't', -1},
        {"local before remote", "", "l", "r", 1, 'l', 0},
        {"local extended key handled", "", std::string("\0\x3b", 2), "r", 1, 255, 0},
        {"local 227 becomes 255", "", "\xE3", "r", 1, 255, 0},
        {"aborted output before remote", "", "", "r", 2000, 11, -1},
        {"remote", "", "", "r", 1, 'r', 1},
        {"remote 227 ignored", "", "", "\xE3r", 1, 'r', 1},
        {"remote Ctrl-S arrives as a key", "", "", "\x13", 1, 19, 1},
    };
    for (const source_case& c : cases) {
        SCOPED_TRACE(c.name);
        start_call();
        type_ahead = c.type_ahead_keys;
        host_console_feed_keys(c.local_keys);
        caller_types(c.remote_keys);
        line_counter = c.counter;
        key_from_remote = c.from_remote != 1;
        EXPECT_EQ(get_key(), c.expected);
        if (c.from_remote >= 0) {
            EXPECT_EQ(key_from_remote, c.from_remote == 1);
        }
    }
}

TEST(GetKey, CarrierLossEndsTheCall) {
    start_call();
    fake_line.carrier = false;
    fake_line.alive = false;
    EXPECT_EQ(get_key(), 227);
    EXPECT_TRUE(caller.end_of_call);
    EXPECT_EQ(get_key(), 227);
}

TEST(GetKey, CallersBytes227NeitherStallNorEndTheCall) {
    // A UTF-8 caller's CJK text is full of 0xE3 lead bytes.
    start_call();
    caller_types(std::string(300, '\xE3') + "y");
    int64_t start = host_monotonic_ms();
    EXPECT_EQ(get_key(), 'y');
    EXPECT_FALSE(caller.end_of_call);
    EXPECT_LT(host_monotonic_ms() - start, 500);
}

TEST(GetKey, WaitsWithXoffCharacter255) {
    start_call();
    caller_types("k");
    put_text("prompt");  // com_send puts back 19
    EXPECT_EQ(get_key(), 'k');
    EXPECT_EQ(com_driver.xoff_char, 255);
}

struct edit_case {
    const char* name;
    std::string typed;
    int max_length;
    bool echo;
    bool raw_input;
    std::string expected_text;
    std::string expected_echo;
};

TEST(EditLine, KeysOfTheEditor) {
    const edit_case cases[] = {
        {"plain line", "abc\r", 10, true, false, "abc", "abc"},
        {"length limit refuses with a bell", "abcd\r", 3, true, false, "abc", "abc" + full},
        {"tab at 0 inserts four", "\tx\r", 10, true, false, "    x", "    x"},
        {"tab at 5 inserts three", "abcde\t\r", 10, true, false, "abcde   ", "abcde   "},
        {"tab stops at the maximum", "abcde\t\r", 6, true, false, "abcde ", "abcde "},
        {"ESC erases the line", "hello\x1b\r", 10, true, false, "", "hello" + rub + rub + rub + rub + rub},
        {"BS and DEL drop one", "abc\b\x7f" "d\r", 10, true, false, "ad", "abc" + rub + rub + "d"},
        {"BS on empty line sends nothing", "\bq\r", 10, true, false, "q", "q"},
        {"Ctrl-C refused with CAN", "a\x03" "b\r", 10, true, false, "ab", "a" + refused + "b"},
        {"LF and 255 ignored", "a\n\xff" "b\r", 10, true, false, "ab", "ab"},
        {"filtered code dropped silently", "a\x82" "b\r", 10, true, false, "ab", "ab"},
        {"raw input keeps it", "a\x82" "b\r", 10, true, true, "a\x82" "b", "a\x82" "b"},
        {"line drawing passes", "\xb3\xcd\r", 10, true, false, "\xb3\xcd", "\xb3\xcd"},
        {"echo off shows dots", "pw1\r", 10, false, false, "pw1", "..."},
        {"NUL refused", std::string("a\0b\r", 4), 10, true, false, "ab", "a" + refused + "b"},
    };
    for (const edit_case& c : cases) {
        SCOPED_TRACE(c.name);
        start_call();
        caller.system_settings.raw_input = c.raw_input;
        put_text("Name: ");
        forget_sent();
        caller_types(c.typed);
        cstr<255> text;
        edit_line(text, c.max_length, c.echo);
        EXPECT_EQ(std::string(text.view()), c.expected_text);
        EXPECT_EQ(sent(), c.expected_echo);
        EXPECT_EQ(std::string(last_line.view()), "Name: " + c.expected_text);
        EXPECT_EQ(line_counter, 1);
    }
}

TEST(EditLine, ShowsContentsFirstAndEditsThem) {
    start_call();
    put_text("Q? ");
    forget_sent();
    caller_types("\bX\r");
    cstr<255> text = "ab";
    edit_line(text, 10, true);
    EXPECT_EQ(text, "aX");
    EXPECT_EQ(sent(), "ab" + rub + "X");

    caller_types("new\r");
    read_line(text, 10);
    EXPECT_EQ(text, "new");
}

TEST(EditLine, CtrlKShowsPromptAndTextAgain) {
    start_call();
    put_newline();
    put_text("Name: ");
    forget_sent();
    caller_types("ab\x0b");  // the BIOS method hands Ctrl-K on as a key
    // The purge empties the line's queues: the rest is typed once the prompt is back.
    on_wait = [] {
        if (sent().find("^K") != std::string::npos && sent().find("c") == std::string::npos &&
            fake_line.to_door.empty())
            caller_types("c\r");
    };
    cstr<255> text;
    edit_line(text, 20, true);
    EXPECT_EQ(text, "abc");
    std::string out = sent();
    size_t abort = out.find("^K");
    ASSERT_NE(abort, std::string::npos);
    EXPECT_NE(out.find("\n" "Name: ab" "c", abort), std::string::npos) << out;
}

TEST(EditLine, PromptShownAgainAfterRedisplayRequest) {
    start_call();
    put_newline();
    put_text("Name: ");
    line_counter = 3001;  // a message was written over the prompt
    forget_sent();
    caller_types("z\r");
    cstr<255> text = "y";
    edit_line(text, 20, true);
    EXPECT_EQ(sent(), "\r\nName: yz");
    EXPECT_EQ(text, "yz");
}

TEST(EditLine, CallEndingGivesTheSingleCharacter227) {
    start_call();
    put_text("Name: ");
    caller_types("ab");
    on_wait = [] {
        if (fake_line.to_door.empty()) fake_line.carrier = false;
    };
    cstr<255> text;
    read_line(text, 20);
    EXPECT_EQ(text, "\xE3");
    EXPECT_TRUE(caller.end_of_call);
    // The sysop reads why the call ended; the line without carrier is sent nothing more.
    std::string screen;
    for (int row = 1; row <= 25; row++) screen += std::string(local_row_text(row).view());
    EXPECT_NE(screen.find("Carrier Lost ..."), std::string::npos);
    EXPECT_EQ(sent().find("Carrier Lost ..."), std::string::npos);
}

TEST(EditLine, ShorterVariablesTakeTheirCapacity) {
    start_call();
    caller_types("abcdef\r");
    cstr<4> small;
    read_line(small, 20);
    EXPECT_EQ(small, "abcd");
}

TEST(CommandWords, SplitNextAndUnget) {
    reset_output();
    reset_line_input();
    cstr<255> text = "  yes;no ";
    EXPECT_EQ(split_word(text), "yes");
    EXPECT_EQ(text, "no");

    command_line = "  yes;no ";
    next_command_word();
    EXPECT_EQ(command_word, "yes");
    next_command_word();
    EXPECT_EQ(command_word, "no");
    next_command_word();
    EXPECT_EQ(command_word, "");
    EXPECT_EQ(command_word.at1(1), 0);

    const struct { const char* text; const char* word; const char* rest; } splits[] = {
        {"one two three", "one", "two three"},
        {"a,b", "a", "b"},
        {"a,,b", "a", ",b"},
        {"single", "single", ""},
        {"   ", "", ""},
        {"x\ty", "x", "y"},
    };
    for (const auto& s : splits) {
        SCOPED_TRACE(s.text);
        cstr<255> t = s.text;
        EXPECT_EQ(split_word(t), s.word);
        EXPECT_EQ(t, s.rest);
    }

    std::string long_word(200, 'w');
    text = long_word;
    EXPECT_EQ(split_word(text).size(), 128);
    EXPECT_TRUE(text.empty());
}

TEST(CommandWords, NumbersStoppedStateAndUnget) {
    reset_output();
    reset_line_input();
    command_line = "12x3 rest";
    line_counter = 1000;
    next_command_word();
    EXPECT_EQ(command_value, 123);
    EXPECT_EQ(line_counter, 1);
    line_counter = 2000;
    next_command_word();
    EXPECT_EQ(line_counter, 2000);

    command_word = "NO";
    command_line.clear();
    unget_command_word();
    EXPECT_EQ(command_line, "NO");

    command_word = "A";
    command_line = "B C  ";
    unget_command_word();
    EXPECT_EQ(command_line, "A B C");

    command_word.clear();
    command_line = "B  ";
    unget_command_word();
    EXPECT_EQ(command_line, "B");
}

TEST(CommandWords, ForcePromptRedisplay) {
    reset_output();
    type_ahead = "abc";
    line_counter = 5;
    force_prompt_redisplay();
    EXPECT_TRUE(type_ahead.empty());
    EXPECT_EQ(line_counter, 2000);
}

}  // namespace
