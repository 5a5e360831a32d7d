// The caller's key sequences: the table lookup, and the line editor fed sequences that arrive
// in one burst, split across reads, cut off by the time-out, or a lone ESC.
#include <gtest/gtest.h>

#include <vector>

#include "lintel/terminal/caller_keys.h"
#include "tests/support/kit_fixture.h"

using namespace kit_test;

namespace {

// Bytes the caller's terminal sends at a moment (milliseconds after the script starts).
struct arrival {
    int at_ms;
    std::string bytes;
};
std::vector<arrival> script;
size_t script_next = 0;
int64_t script_start = 0;

// Hands over every arrival that is due.
void deliver_due() {
    while (script_next < script.size() && script_start + script[script_next].at_ms <= host_monotonic_ms())
        caller_types(script[script_next++].bytes);
}

// A wait that ends when the next arrival is due or the time-out passes, moving the clock.
bool scripted_wait(int timeout_ms) {
    deliver_due();
    if (!fake_line.to_door.empty()) return true;
    int64_t limit = host_monotonic_ms() + (timeout_ms > 0 ? timeout_ms : 1);
    if (script_next < script.size() && script_start + script[script_next].at_ms <= limit) {
        host_clock_advance(script_start + script[script_next].at_ms - host_monotonic_ms());
        deliver_due();
        return true;
    }
    host_clock_advance(limit - host_monotonic_ms());
    return false;
}

host_line_device scripted_line;

void start_script(std::vector<arrival> arrivals, bool bios_method = true) {
    start_call();
    if (!bios_method) {
        com_close();
        caller.bios_method = false;
        com_open();
    }
    script = std::move(arrivals);
    script_next = 0;
    script_start = host_monotonic_ms();
    host_wait.wait_for_input = scripted_wait;
    scripted_line = host_line;
    scripted_line.wait_readable = scripted_wait;
    host_line = scripted_line;
    put_text("Guess: ");
    com_flush();
    forget_sent();
}

std::string edited() {
    cstr<255> text;
    edit_line(text, 20, true);
    return std::string(text.view());
}

const std::string rub = "\b \b";

TEST(CallerKeys, TableLookup) {
    struct lookup_case {
        std::string bytes;
        key_match expected;
    };
    const lookup_case cases[] = {
        {"\x1b", key_match::partial},
        {"\x1b[", key_match::partial},
        {"\x1b[A", key_match::found},
        {"\x1b[1", key_match::partial},
        {"\x1b[15~", key_match::found},
        {"\x1b[1;5", key_match::partial},
        {"\x1b[1;5C", key_match::found},
        {"\x1bO", key_match::partial},
        {"\x1bOP", key_match::found},
        {"\x1bOPx", key_match::none},
        {"\x1b[[", key_match::partial},
        {"\x1b[[A", key_match::found},
        {"\x1bx", key_match::none},
        {"\x1b\x1b", key_match::none},
        {"\x1b\r", key_match::none},
        {"\x1b[1\r", key_match::none},
        {"\x1bO\x01", key_match::none},
    };
    for (size_t i = 0; i < std::size(cases); i++) {
        SCOPED_TRACE(testing::Message() << "case " << i << " bytes " << testing::PrintToString(cases[i].bytes));
        EXPECT_EQ(match_key_sequence(cases[i].bytes), cases[i].expected);
    }
}

// Every key sequence, split at every position into two reads that come within the time-out,
// is one key the editor ignores: the text stays and nothing is rubbed out or typed.
TEST(CallerKeys, SequenceInOneBurstIsIgnoredAtEverySplit) {
    const std::string sequences[] = {"\x1b[A", "\x1bOP", "\x1b[15~", "\x1b[1;5C", "\x1b[[A", "\x1b[H"};
    for (bool bios_method : {true, false}) {
        for (const std::string& sequence : sequences) {
            for (size_t split = 1; split <= sequence.size(); split++) {
                SCOPED_TRACE(testing::Message() << (bios_method ? "BIOS " : "interrupt ")
                                                << testing::PrintToString(sequence) << " split at " << split);
                start_script({{0, "ab"},
                              {100, sequence.substr(0, split)},
                              {100 + key_sequence_timeout_ms - 10, sequence.substr(split)},
                              {1000, "c\r"}},
                             bios_method);
                EXPECT_EQ(edited(), "abc");
                EXPECT_EQ(sent(), "abc");
            }
        }
    }
}

TEST(CallerKeys, EscapeAloneLateAndCutOff) {
    struct timing_case {
        const char* name;
        std::vector<arrival> arrivals;
        std::string text, echo;
    };
    const timing_case cases[] = {
        {"lone ESC erases the line", {{0, "ab"}, {100, "\x1b"}, {1000, "c\r"}}, "c", "ab" + rub + rub + "c"},
        {"ESC then a letter typed later", {{0, "ab"}, {100, "\x1b"}, {300, "x\r"}}, "x", "ab" + rub + rub + "x"},
        {"ESC and a letter in one burst",
         {{0, "ab"}, {100, "\x1bx\r"}}, "x", "ab" + rub + rub + "x"},
        {"two ESCs, then a sequence", {{0, "ab"}, {100, "\x1b\x1b[A"}, {500, "c\r"}}, "c", "ab" + rub + rub + "c"},
        {"sequence cut off by the time-out is dropped; the late byte is a key",
         {{0, "ab"}, {100, "\x1b["}, {100 + key_sequence_timeout_ms + 10, "A\r"}}, "abA", "abA"},
        {"two sequences back to back", {{0, "ab"}, {100, "\x1b[A\x1bOQ" "c\r"}}, "abc", "abc"},
        {"overlong sequence dropped whole", {{0, "ab"}, {100, "\x1b[" + std::string(30, '1') + "Ac\r"}}, "abc", "abc"},
        {"overlong broken sequence dropped, the breaking byte kept",
         {{0, "ab"}, {100, "\x1b[" + std::string(30, '1') + "\rc"}}, "ab", "ab"},
    };
    for (const timing_case& c : cases) {
        SCOPED_TRACE(c.name);
        start_script(c.arrivals);
        EXPECT_EQ(edited(), c.text);
        EXPECT_EQ(sent(), c.echo);
    }
}

// The wait for the rest of a sequence blocks on the line with the time-out left, not in steps.
TEST(CallerKeys, WaitForTheRestBlocksOnTheLine) {
    start_script({{0, "\x1b["}, {1000, "\r"}});
    fake_line.wait_calls = 0;
    int64_t before = host_monotonic_ms();
    EXPECT_EQ(edited(), "");
    EXPECT_LE(fake_line.wait_calls, 2);
    EXPECT_GE(host_monotonic_ms() - before, 1000);
}

}  // namespace
