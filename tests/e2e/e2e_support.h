// The end-to-end tests' base: the fixture of a door run with its failure trace, the screen
// vocabulary the caller receives, answering prompts and playing to the menu, readable control
// bytes, byte-stream comparison, dates as the door writes them, and rz.usr records.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/door_site.h"
#include "tests/e2e/pty_harness.h"

// Control bytes made readable for failure messages.
inline std::string visible(const std::string& s) {
    std::string o;
    for (unsigned char c : s) {
        if (c == 27) o += "<ESC>";
        else if (c == '\r') o += "<CR>";
        else if (c == '\n') o += "<LF>\n";
        else if (c < 32 || c > 126) {
            char b[8];
            std::snprintf(b, sizeof b, "<%02X>", c);
            o += b;
        } else o += char(c);
    }
    return o;
}

// The last `count` bytes the other end saw, control bytes made readable, printed after a
// failing test (and after every test with RZ_E2E_TRACE set).
inline void print_trace(const pty_process& p, const char* who, size_t count = 3000) {
    if (!::testing::Test::HasFailure() && !std::getenv("RZ_E2E_TRACE")) return;
    std::string tail = p.seen.substr(p.seen.size() > count ? p.seen.size() - count : 0);
    std::printf("--- %s (last %zu bytes) ---\n%s\n---\n", who, count, visible(tail).c_str());
}

// One door run: the installation, the door on its pty, the trace and the kill at the end.
class DoorE2E : public ::testing::Test {
protected:
    door_site site;
    pty_process door;
    void TearDown() override {
        print_trace(door, "the caller saw");
        pty_kill(door);
    }
};

// Compares two byte streams and shows where they part.
inline ::testing::AssertionResult same_bytes(const std::string& expected, const std::string& actual) {
    if (expected == actual) return ::testing::AssertionSuccess();
    size_t at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) at++;
    size_t from = at > 200 ? at - 200 : 0;
    return ::testing::AssertionFailure()
           << "streams differ at byte " << at << " (expected " << expected.size() << " bytes, got " << actual.size()
           << ")\n--- common part before the difference ---\n" << visible(expected.substr(from, at - from))
           << "\n--- expected from there ---\n" << visible(expected.substr(at, 300))
           << "\n--- got from there ---\n" << visible(actual.substr(at, 300));
}

// A screen compared byte for byte with its golden copy, tests/e2e/golden/<name>. With
// RZ_UPDATE_GOLDEN=1 in the environment the file is written from what the door sent instead.
inline ::testing::AssertionResult matches_golden(const std::string& name, const std::string& actual) {
    const std::string path = std::string(RZ_SOURCE_DIR) + "/tests/e2e/golden/" + name;
    const char* update = std::getenv("RZ_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        write_file(path, actual);
        return ::testing::AssertionSuccess();
    }
    if (!std::filesystem::exists(path))
        return ::testing::AssertionFailure() << "no golden file " << path << " (RZ_UPDATE_GOLDEN=1 writes it)";
    ::testing::AssertionResult same = same_bytes(read_file(path), actual);
    if (!same) same << "\n(golden file " << path << "; RZ_UPDATE_GOLDEN=1 rewrites it)";
    return same;
}

// The bytes of `seen` from `from` up to and including the first `end` after it (to the end
// of `seen` when there is none).
inline std::string bytes_through(const std::string& seen, size_t from, const std::string& end) {
    if (from > seen.size()) return std::string();
    size_t at = seen.find(end, from);
    return seen.substr(from, at == std::string::npos ? std::string::npos : at + end.size() - from);
}

// ---- what the caller receives, with the fixture's PCBoard default colour (PCBOARD.DAT lines
// 110/111: bright white) ----

inline const std::string kEsc = "\x1b";
inline const std::string kRed = "\x1b[0;1;31m", kGreen = "\x1b[0;1;32m", kYellow = "\x1b[0;1;33m",
                         kBlue = "\x1b[0;1;34m", kMagenta = "\x1b[0;1;35m", kCyan = "\x1b[0;1;36m",
                         kWhite = "\x1b[0;1;37m", kDefault = "\x1b[0;1;37m";
// Every line homes the cursor after a clear (xterm-type terminals clear without moving it).
inline const std::string kClear = "\x1b[2J\x1b[H";
inline const std::string kCrLf = "\r\n";
// The line editor's answers to keys: a rub-out, a key refused at the end of the field, a
// line rejected (Ctrl-X).
inline const std::string kRubOut = "\b \b";
inline const std::string kRefused = "\a\x18\b \b";
inline const std::string kRejected = "\x18\x18\x18\b\b\b   \b\b\b";

inline const std::string kEnterText = "Press (Enter) to continue:";
inline const std::string kAnsiQuestion = "Do you want ANSI Graphics ? (Y/n)  ";
inline const std::string kNewClueQuestion = "Would you like to enter a clue and a pair of rhyming words? (y/N)";
inline const std::string kWinnersQuestion = "Do you want to see the list of winners? (Y/n)";
inline const std::string kCommentQuestion = "Would you like to leave the Author or Sysop a comment? (y/N)";
// The Enter prompt waiting in the line editor; the caller's Enter erases its line.
inline const std::string kPausePrompt = kCrLf + kYellow + "Press (Enter) to continue: " + kGreen + kDefault;
inline const std::string kPauseErase = kDefault + "\r\x1b[K" + kDefault;
inline const std::string kPause = kPausePrompt + kPauseErase;
inline const std::string kMorePrompt = kYellow + "More: " + kGreen + "(Enter) or (Y)es, (N)o, (NS)non-stop? " + kDefault;

// n line ends.
inline std::string lines(int n) {
    std::string s;
    for (int i = 0; i < n; i++) s += kCrLf;
    return s;
}

// A centred line: cut to 79, (79 - length) div 2 blanks in front, the colour before them.
inline std::string centred(const std::string& colour, std::string text) {
    if (text.size() > 79) text.resize(79);
    return colour + std::string((79 - text.size()) / 2, ' ') + text + kCrLf;
}

// The line editor: the default colour when it starts, then the default colour before the
// echo of every key; Enter itself is not echoed.
inline std::string typed(const std::string& keys, bool graphics = true) {
    std::string colour = graphics ? kDefault : "";
    std::string s = colour;
    for (char c : keys) s += colour + c;
    return s + colour;
}

// Today (or days_back days ago) as MM-DD-YY, the door's date text.
inline std::string today_mmddyy(int days_back = 0) {
    std::time_t t = std::time(nullptr) - std::time_t(days_back) * 24 * 3600;
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%02d-%02d-%02d", tm.tm_mon + 1, tm.tm_mday, tm.tm_year % 100);
    return buf;
}

// Answers a prompt: waits for its text, then types the reply and Enter.
inline void answer(pty_process& p, const std::string& prompt, const std::string& reply) {
    ASSERT_TRUE(pty_wait_for(p, prompt)) << "no prompt \"" << prompt << "\"; the door sent:\n"
                                         << visible(p.seen.substr(p.seen.size() > 1500 ? p.seen.size() - 1500 : 0));
    pty_send(p, reply + "\r");
}

// Waits for `text` and checks it arrived as one piece (the wait itself finds it).
inline void expect_sent(pty_process& p, const std::string& text) {
    EXPECT_TRUE(pty_wait_for(p, text)) << "never sent:\n" << visible(text) << "\n--- the door sent (tail) ---\n"
                                       << visible(p.seen.substr(p.seen.size() > 1500 ? p.seen.size() - 1500 : 0));
}

// The three letters and the summary's pause: the caller is at the menu.
inline void pick_letters(pty_process& p, const std::string& letters) {
    answer(p, "Enter your first letter", letters.substr(0, 1));
    answer(p, "Enter your second letter", letters.substr(1, 1));
    answer(p, "Enter your third letter", letters.substr(2, 1));
    ASSERT_TRUE(pty_wait_for(p, "G O O D  L U C K !"));
    answer(p, kEnterText, "");
}

// The title screen, no help, then the letters of the first game.
inline void play_letters(pty_process& p, const std::string& letters) {
    answer(p, kEnterText, "");
    answer(p, "Do you need help?", "");
    pick_letters(p, letters);
}

// From the title screen to the game menu, uncovering F, A and T of FAT / CAT.
inline void play_to_menu(pty_process& p) { play_letters(p, "fat"); }

// The closing screens of a normal run when the caller declines everything.
inline void decline_closing_screens(pty_process& p) {
    answer(p, kNewClueQuestion, "n");
    answer(p, kWinnersQuestion, "n");
    answer(p, kCommentQuestion, "n");
    ASSERT_TRUE(pty_wait_for(p, "Thank you for playing"));
}

// Lines "stem1" to "stemN", each with CR LF.
inline std::string numbered_lines(const std::string& stem, int count) {
    std::string text;
    for (int i = 1; i <= count; i++) text += stem + std::to_string(i) + "\r\n";
    return text;
}

// One 52-byte rz.usr record, as read back from the file.
struct player {
    std::string name, date;
    int32_t runs, reserved, points, last_won;
    int16_t plays_today;
};

inline int32_t get32(const std::string& b, size_t at) {
    uint32_t v = 0;
    for (int k = 3; k >= 0; k--) v = (v << 8) | uint8_t(b[at + size_t(k)]);
    return int32_t(v);
}

inline std::vector<player> read_players(const std::string& path) {
    std::string bytes = read_file(path);
    std::vector<player> out;
    for (size_t at = 0; at + 52 <= bytes.size(); at += 52) {
        player pl;
        pl.name = bytes.substr(at + 1, uint8_t(bytes[at]));
        pl.runs = get32(bytes, at + 25);
        pl.reserved = get32(bytes, at + 29);
        pl.date = bytes.substr(at + 34, uint8_t(bytes[at + 33]));
        pl.plays_today = int16_t(uint8_t(bytes[at + 42]) | (uint8_t(bytes[at + 43]) << 8));
        pl.points = get32(bytes, at + 44);
        pl.last_won = get32(bytes, at + 48);
        out.push_back(pl);
    }
    return out;
}

// The bytes of one rz.usr record, for files a test prepares.
inline std::string player_bytes(const std::string& name, int32_t runs, const std::string& date, int16_t plays,
                                int32_t points, int32_t last_won) {
    std::string r(52, '\0');
    r[0] = char(name.size());
    r.replace(1, name.size(), name);
    auto put32 = [&](size_t at, int32_t v) {
        for (int k = 0; k < 4; k++) r[at + size_t(k)] = char(uint32_t(v) >> (8 * k));
    };
    put32(25, runs);
    r[33] = char(date.size());
    r.replace(34, date.size(), date);
    r[42] = char(plays & 255);
    r[43] = char(plays >> 8);
    put32(44, points);
    put32(48, last_won);
    return r;
}
