// The auto charset's probe as tables: the terminal's answers (UTF-8, 8-bit, none, garbage,
// floods), split across reads at every byte and mixed with typed keys, on a clock the test
// moves; and the rub-out that leaves the caller's screen as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/line_probe.h"

namespace {

const uint8_t* bytes_of(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

const std::string request = "\r\xC3\xA9\x1b[6n\x18\x1b[6n";

std::string answer(int row, int column) { return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "R"; }

struct probe_run {
    std::string keys, rub_out;
    bool answered = false, utf8 = false, can_moves = true;
};

// Feeds the pieces at the given moments after the start (ms), then ends the wait when the
// probe settled or its time-out passed, as the line's open does.
probe_run run_probe(const std::vector<std::string>& pieces, int step_ms = 0) {
    line_probe state;
    std::string sent;
    int64_t now = 1000;
    line_probe_start(state, now, sent);
    EXPECT_EQ(sent, request);
    probe_run run;
    for (const std::string& p : pieces) {
        line_probe_from_caller(state, bytes_of(p), int(p.size()), now, run.keys);
        now += step_ms;
    }
    if (!line_probe_settled(state, now)) now = state.deadline_ms;
    EXPECT_TRUE(line_probe_settled(state, now));
    line_probe_finish(state, run.rub_out, run.keys);
    run.answered = line_probe_answered(state);
    run.utf8 = line_probe_utf8(state);
    run.can_moves = line_probe_can_moves(state);
    return run;
}

std::vector<std::vector<std::string>> splits_of(const std::string& input) {
    std::vector<std::vector<std::string>> all;
    all.push_back({input});
    std::vector<std::string> singles;
    for (char c : input) singles.push_back(std::string(1, c));
    all.push_back(singles);
    for (size_t at = 1; at < input.size(); at++) all.push_back({input.substr(0, at), input.substr(at)});
    return all;
}

TEST(LineProbe, TheAnswersTellTheTerminalAndNeverBecomeKeys) {
    const struct {
        const char* name;
        std::string caller, keys;
        bool answered, utf8, can_moves;
        std::string rub_out;
    } cases[] = {
        {"utf-8", answer(3, 2) + answer(3, 2), "", true, true, false, "\r \r"},
        {"8-bit, CAN shown", answer(24, 3) + answer(24, 4), "", true, false, true, "\r   \r"},
        {"8-bit, CAN moves nothing", answer(24, 3) + answer(24, 3), "", true, false, false, "\r  \r"},
        {"none", "", "", false, false, true, "\r           \r"},
        {"only the first", answer(1, 2), "", true, true, true, "\r  \r"},
        // What the caller types before, between and after the answers stays, in order.
        {"keys around", "ab" + answer(5, 2) + "c\r" + answer(5, 2) + "d", "abc\rd", true, true, false, "\r \r"},
        // A key's own sequence is a key; a lone ESC typed at the end is one too.
        {"arrow and ESC", "\x1b[A" + answer(5, 3) + "\x1bOP" + answer(5, 4) + "\x1b", "\x1b[A\x1bOP\x1b", true, false,
         true, "\r   \r"},
        // Sequences that are no answer: given on when short, as a key's would be.
        {"not answers", "\x1b[?1;2c\x1b[1;2;3R\x1b[;R\x1b[12R" + answer(2, 3), "\x1b[?1;2c\x1b[1;2;3R\x1b[12R", true,
         false, true, "\r   \r"},
        {"ESC ESC", "\x1b\x1b" + answer(1, 2) + answer(1, 2), "\x1b\x1b", true, true, false, "\r \r"},
        // Half an answer when the time-out comes: dropped, never typed.
        {"half", "x\x1b[24;", "x", false, false, true, "\r           \r"},
        // A column no terminal has is no answer.
        {"garbage column", answer(1, 99999) + "k", "k", false, false, true, "\r           \r"},
    };
    for (const auto& c : cases) {
        for (const auto& pieces : splits_of(c.caller)) {
            probe_run run = run_probe(pieces);
            std::string where = std::string(c.name) + " in " + std::to_string(pieces.size()) + " pieces";
            EXPECT_EQ(run.keys, c.keys) << where;
            EXPECT_EQ(run.answered, c.answered) << where;
            EXPECT_EQ(run.utf8, c.utf8) << where;
            EXPECT_EQ(run.can_moves, c.can_moves) << where;
            EXPECT_EQ(run.rub_out, c.rub_out) << where;
        }
    }
}

TEST(LineProbe, FloodsAndEndlessAnswersCostNoMemoryAndReachNothing) {
    // An answer megabytes long: dropped whole, the key after it kept.
    std::string endless = "\x1b[" + std::string(4 << 20, '1') + ";2R";
    probe_run run = run_probe({"a", endless.substr(0, 100000), endless.substr(100000), "b"});
    EXPECT_EQ(run.keys, "ab");
    EXPECT_FALSE(run.answered);

    // A flood of answers within the time-out: the first two count, none is a key.
    std::string flood;
    for (int i = 0; i < 10000; i++) flood += answer(1 + i % 50, i < 2 ? 2 : 2 + i % 3);
    run = run_probe({flood + "k"});
    EXPECT_EQ(run.keys, "k");
    EXPECT_TRUE(run.utf8);

    // Garbage of every byte value passes as keys except what an answer or a long sequence is.
    std::string every;
    for (int b = 0; b < 256; b++)
        if (b != 0x1b) every += char(b);
    run = run_probe({every});
    EXPECT_EQ(run.keys, every);
}

TEST(LineProbe, AfterTheOpenOnlyAnswersStillDueAreRemoved) {
    line_probe state;
    std::string sent, keys;
    line_probe_start(state, 0, sent);
    // No answer in time: the line opens as code page 437.
    ASSERT_TRUE(line_probe_settled(state, line_probe_timeout_ms));
    line_probe_finish(state, sent, keys);
    EXPECT_FALSE(line_probe_utf8(state));
    int64_t later = 5000;
    EXPECT_TRUE(line_probe_filtering(state, later));
    // The late answers are removed; the ESC key at the end of a read goes on at once.
    std::string late = "x" + answer(3, 2) + "y" + answer(3, 2) + "\x1b";
    line_probe_from_caller(state, bytes_of(late), int(late.size()), later, keys);
    EXPECT_EQ(keys, "xy\x1b");
    EXPECT_FALSE(line_probe_utf8(state));  // decided at the open
    // Both came: the filter is off and a key's sequence like an answer is the caller's.
    EXPECT_FALSE(line_probe_filtering(state, later));
}

TEST(LineProbe, SettlesOnBothAnswersOrTheTimeOut) {
    line_probe state;
    std::string sent, keys;
    line_probe_start(state, 100, sent);
    EXPECT_FALSE(line_probe_settled(state, 100 + line_probe_timeout_ms - 1));
    EXPECT_TRUE(line_probe_settled(state, 100 + line_probe_timeout_ms));
    std::string one = answer(1, 2);
    line_probe_from_caller(state, bytes_of(one), int(one.size()), 110, keys);
    EXPECT_FALSE(line_probe_settled(state, 110));
    line_probe_from_caller(state, bytes_of(one), int(one.size()), 120, keys);
    EXPECT_TRUE(line_probe_settled(state, 120));
    EXPECT_EQ(keys, "");
}

}  // namespace
