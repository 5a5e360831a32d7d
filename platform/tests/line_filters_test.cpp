// The telnet and utf-8 filters of the caller's line as tables: each case is fed whole, one
// byte at a time and split in two at every position, and must give the same bytes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/line_telnet.h"
#include "platform/line_utf8.h"

namespace {

const uint8_t* bytes_of(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// The ways of cutting input into reads: whole, byte by byte, and in two at each position.
std::vector<std::vector<std::string>> splits_of(const std::string& input) {
    std::vector<std::vector<std::string>> all;
    all.push_back({input});
    std::vector<std::string> singles;
    for (char c : input) singles.push_back(std::string(1, c));
    all.push_back(singles);
    for (size_t at = 1; at < input.size(); at++) all.push_back({input.substr(0, at), input.substr(at)});
    return all;
}

std::string describe(const std::vector<std::string>& pieces) {
    std::string text;
    for (const std::string& p : pieces) text += "[" + std::to_string(p.size()) + "]";
    return text;
}

// ---- utf-8 ----

std::string utf8_out(const std::vector<std::string>& pieces) {
    line_utf8 state;
    std::string out;
    for (const std::string& p : pieces) line_utf8_to_caller(state, bytes_of(p), int(p.size()), out);
    return out;
}

std::string utf8_in(const std::vector<std::string>& pieces) {
    line_utf8 state;
    std::string out;
    for (const std::string& p : pieces) line_utf8_from_caller(state, bytes_of(p), int(p.size()), out);
    return out;
}

TEST(LineUtf8, DoorBytesGoOutAsTheirGlyphsWithControlsAndSequencesKept) {
    const struct {
        std::string door, caller;
    } cases[] = {
        {"Rhymaze", "Rhymaze"},
        {"\xc9\xcd\xbb\xb0\xb1\xb2\xdb", "╔═╗░▒▓█"},
        {"\x82t\xe9", "\u00e9t\u0398"},
        // A refusal: the CAN shows as its arrow and is then rubbed out, never the text.
        {"fat\x07\x18\x08 \x08", "fat\a\u2191\b \b"},
        {"\x01\x02\x1a\x1e", "\u263a\u263b\u2192\u25b2"},
        {std::string("\0\a\b\t\n\f\r\x7f", 8), std::string("\0\a\b\t\n\f\r\x7f", 8)},
        {"\xff", "\u00a0"},
        // The screen clear homes the cursor; other sequences pass as they are.
        {"\x1b[2J", "\x1b[2J\x1b[H"},
        {"a\x1b[2Jb", "a\x1b[2J\x1b[Hb"},
        {"\x1b[0;1;33m\x1b[K\x1b[J\x1b[12J\x1b[10;5H\x1b" "7", "\x1b[0;1;33m\x1b[K\x1b[J\x1b[12J\x1b[10;5H\x1b" "7"},
        // A sequence broken off by a byte that cannot be in it ends there.
        {"\x1b\xb0", "\x1b\u2591"},
        {"\x1b[2\x18J", "\x1b[2\u2191J"},
        {"\x1b\x1b[2J", "\x1b\x1b[2J\x1b[H"},
    };
    int n = 0;
    for (const auto& c : cases) {
        n++;
        for (const auto& pieces : splits_of(c.door)) EXPECT_EQ(utf8_out(pieces), c.caller) << "case " << n << describe(pieces);
    }
}

TEST(LineUtf8, CallerCharactersComeInAsCodePage437) {
    const struct {
        std::string caller, door;
    } cases[] = {
        {"guess", "guess"},
        {"\u00e9t\u00e9 na\u00efve \u00c7a", "\x82t\x82 na\x8bve \x80" "a"},
        {"\u2554\u2550", "\xc9\xcd"},
        // Ctrl-S, Ctrl-Q, Ctrl-K, ESC, CR reach the door as they are.
        {"\x13\x11\x0b\x1b\r", "\x13\x11\x0b\x1b\r"},
        // Characters without a code page 437 form become nothing, never a wrong letter.
        {"a\u20acb\U0001F600c\u00c0d", "abcd"},
        // Pictures of control codes are never typed as controls.
        {"\u2191\u263a", ""},
        // Invalid or cut-off sequences go without the byte that follows them.
        {"\xc3" "A", "A"},
        {"\xe2\x95" "A", "A"},
        {"\xf0\x9f\x98" "A", "A"},
        {"\x80\xbf" "A", "A"},
        {"\xc0\xaf\xc1\x81" "A", "A"},
        {"\xe0\x80\xaf" "A", "A"},
        {"\xed\xa0\x80" "A", "A"},
        {"\xf4\x90\x80\x80\xf5\xff" "A", "A"},
        {"\xc3\xc3\xa9", "\x82"},
    };
    int n = 0;
    for (const auto& c : cases) {
        n++;
        for (const auto& pieces : splits_of(c.caller)) EXPECT_EQ(utf8_in(pieces), c.door) << "case " << n << describe(pieces);
    }
}

// ---- code page 437 as it is ----

std::string cp437_out(const std::vector<std::string>& pieces, bool can_visible) {
    line_escape state;
    std::string out;
    for (const std::string& p : pieces) line_cp437_to_caller(state, bytes_of(p), int(p.size()), can_visible, out);
    return out;
}

TEST(LineCp437, EveryByteGoesOutAsItIsAndAClearHomesTheCursor) {
    std::string every;
    for (int b = 0; b < 256; b++) every += char(b);
    const struct {
        std::string door, caller, caller_can_visible;
    } cases[] = {
        {every, every, every.substr(0, 0x18) + "^" + every.substr(0x19)},
        {"\x1b[2J", "\x1b[2J\x1b[H", "\x1b[2J\x1b[H"},
        {"\x1b[0;1;37m\x1b[2J\x1b[10;1fx\x1b[2J\x1b[2J", "\x1b[0;1;37m\x1b[2J\x1b[H\x1b[10;1fx\x1b[2J\x1b[H\x1b[2J\x1b[H",
         "\x1b[0;1;37m\x1b[2J\x1b[H\x1b[10;1fx\x1b[2J\x1b[H\x1b[2J\x1b[H"},
        // Only the whole-screen clear: the others, and a broken-off one, stay as they are.
        {"\x1b[J\x1b[12J\x1b[2K\x1b" "2J", "\x1b[J\x1b[12J\x1b[2K\x1b" "2J", "\x1b[J\x1b[12J\x1b[2K\x1b" "2J"},
        {"\x1b\x1b[2J\x1b[2\rJ", "\x1b\x1b[2J\x1b[H\x1b[2\rJ", "\x1b\x1b[2J\x1b[H\x1b[2\rJ"},
        // A refusal on a terminal where CAN moves nothing: the BS rubs out the substitute.
        {"Enter\x18\x18\x18\b\b\b   \b\b\b", "Enter\x18\x18\x18\b\b\b   \b\b\b", "Enter^^^\b\b\b   \b\b\b"},
    };
    int n = 0;
    for (const auto& c : cases) {
        n++;
        auto all = splits_of(c.door);
        if (c.door.size() > 100) all = {all[0], all[1]};
        for (const auto& pieces : all) {
            EXPECT_EQ(cp437_out(pieces, false), c.caller) << "case " << n << describe(pieces);
            EXPECT_EQ(cp437_out(pieces, true), c.caller_can_visible) << "case " << n << describe(pieces);
        }
    }
}

// The raw line sends the door's bytes straight from its buffer: each span ends after a clear.
TEST(LineCp437, ClearSpansEndAfterEachClear) {
    const std::string door = "ab\x1b[2Jcd\x1b[2J\x1b[2";
    line_escape state;
    bool clear = false;
    const uint8_t* at = bytes_of(door);
    EXPECT_EQ(line_clear_span(state, at, int(door.size()), &clear), 6);
    EXPECT_TRUE(clear);
    EXPECT_EQ(line_clear_span(state, at + 6, int(door.size()) - 6, &clear), 6);
    EXPECT_TRUE(clear);
    EXPECT_EQ(line_clear_span(state, at + 12, int(door.size()) - 12, &clear), 3);
    EXPECT_FALSE(clear);
    const std::string rest = "J";
    EXPECT_EQ(line_clear_span(state, bytes_of(rest), 1, &clear), 1);
    EXPECT_TRUE(clear);
}

// ---- telnet ----

const std::string iac = "\xff";
const std::string will = "\xff\xfb", wont = "\xff\xfc", do_ = "\xff\xfd", dont = "\xff\xfe";
const std::string sb = "\xff\xfa", se = "\xff\xf0";
const char echo = 1, binary = 0, sga = 3, ttype = 24, naws = 31, linemode = 34;

struct telnet_run {
    std::string to_door, answers;
    int rows = 0, columns = 0;
    bool window_settled = false, types_settled = false;
    std::vector<std::string> types;
};

telnet_run telnet_in(const std::vector<std::string>& pieces, line_telnet_mode mode = line_telnet_mode::negotiate) {
    line_telnet state;
    std::string offers;
    EXPECT_TRUE(line_telnet_start(state, offers, mode));
    telnet_run run;
    for (const std::string& p : pieces) line_telnet_from_caller(state, bytes_of(p), int(p.size()), run.to_door, run.answers);
    run.rows = state.rows;
    run.columns = state.columns;
    run.window_settled = state.window_settled;
    run.types_settled = state.types_settled;
    for (int i = 0; i < state.type_count; i++) run.types.push_back(state.types[i]);
    line_telnet_end(state);
    return run;
}

TEST(LineTelnet, OpensWithTheOffersADoorNeedsAndPassiveWithNone) {
    line_telnet state;
    std::string offers;
    ASSERT_TRUE(line_telnet_start(state, offers));
    EXPECT_EQ(offers, will + echo + will + sga + do_ + sga + will + binary + do_ + binary + do_ + naws + do_ + ttype);
    EXPECT_FALSE(state.window_settled);
    offers.clear();
    ASSERT_TRUE(line_telnet_start(state, offers, line_telnet_mode::passive));
    EXPECT_EQ(offers, "");
    EXPECT_TRUE(state.window_settled && state.types_settled);  // nothing to wait for
    // Plain bytes, as a host's raw relay carries them, get no answer either.
    std::string to_door, answers;
    const std::string typed = "hello\r";
    line_telnet_from_caller(state, bytes_of(typed), int(typed.size()), to_door, answers);
    EXPECT_EQ(to_door, typed);
    EXPECT_EQ(answers, "");
    line_telnet_end(state);
    // The line is taken over after a CR someone else read: the rest of that Enter is no key,
    // the Enter typed after it is.
    EXPECT_EQ(telnet_in({std::string("\n\r\n", 3)}, line_telnet_mode::passive).to_door, "\r");
    EXPECT_EQ(telnet_in({std::string("\0\r\0", 3)}, line_telnet_mode::passive).to_door, "\r");
    EXPECT_EQ(telnet_in({"x\n"}, line_telnet_mode::passive).to_door, "x\r");
}

// A refusal of the window size or the terminal type ends the wait for it: libtelnet keeps a
// WONT that answers the door's DO to itself.
TEST(LineTelnet, ARefusalSettlesWhatTheDoorAsked) {
    const struct {
        std::string caller;
        bool window, types;
    } cases[] = {
        {wont + naws, true, false},
        {wont + ttype, false, true},
        {wont + naws + wont + ttype, true, true},
        {will + naws + sb + naws + std::string("\0\x50\0\x18", 4) + se + will + ttype + sb + ttype + std::string("\0xterm", 6) + se, true, true},
        // The same bytes inside a subnegotiation, or as data, refuse nothing.
        {sb + linemode + "\xfc\x1f" + se + iac + iac + "\xfc\x1f", false, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        n++;
        for (const auto& pieces : splits_of(c.caller)) {
            telnet_run run = telnet_in(pieces);
            EXPECT_EQ(run.window_settled, c.window) << "case " << n << describe(pieces);
            EXPECT_EQ(run.types_settled, c.types) << "case " << n << describe(pieces);
        }
    }
}

TEST(LineTelnet, KeepsTheTerminalTypesBounded) {
    const std::string send = sb + ttype + "\x01" + se;
    auto is = [](const std::string& name) { return sb + ttype + std::string(1, '\0') + name + se; };
    const struct {
        std::string caller;
        std::vector<std::string> types;
        std::string answers;
    } cases[] = {
        // Asked for the next until the list comes round again.
        {will + ttype + is("XTERM-256COLOR") + is("xterm") + is("xterm-256color"), {"xterm-256color", "xterm"},
         send + send + send},
        // Names are printable ASCII in lower case, and cut.
        {will + ttype + is("\x1b[31mVT\x07" "100 ") + is(std::string(100, 'a')) + is("[31mvt100"),
         {"[31mvt100", std::string(40, 'a')}, send + send + send},
        // A client naming types without end: four are kept and asked for.
        {will + ttype + is("a") + is("b") + is("c") + is("d") + is("e") + is("f"), {"a", "b", "c", "d"},
         send + send + send + send},
    };
    int n = 0;
    for (const auto& c : cases) {
        n++;
        telnet_run run = telnet_in({c.caller});
        EXPECT_EQ(run.types, c.types) << "case " << n;
        EXPECT_EQ(run.answers, c.answers) << "case " << n;
        EXPECT_TRUE(run.types_settled) << "case " << n;
    }
    // Names nobody asked for are not kept on a passive line.
    EXPECT_TRUE(telnet_in({is("xterm")}, line_telnet_mode::passive).types.empty());
}

// Each command form a client can send leaves the passive line without a byte; what it asks is
// refused except ECHO, SUPPRESS-GO-AHEAD and BINARY, and a request for the state in effect gets
// no answer.
TEST(LineTelnet, PassiveRemovesEveryCommandAndAnswersOnlyWhatIsAsked) {
    std::string commands;
    for (int c = 240; c <= 249; c++) commands += iac + char(c);  // SE NOP DM BRK IP AO AYT EC EL GA
    const struct {
        std::string caller, door, answers;
    } cases[] = {
        {"a" + commands + "b" + iac + "\x41" + "c", "abc", ""},
        {iac + iac + "x", "\xff" "x", ""},
        {sb + naws + std::string("\0\x50\0\x18", 4) + se + "k", "k", ""},
        {sb + linemode + std::string(40000, 'x') + se + "after", "after", ""},
        {sb + ttype + iac + iac + se + "z", "z", ""},
        {do_ + echo + do_ + echo + will + sga + will + sga + do_ + binary + will + binary + "ok",
         "ok", will + echo + do_ + sga + will + binary + do_ + binary},
        {do_ + sga + dont + sga + dont + sga, "", will + sga + wont + sga},
        {will + echo + will + naws + will + ttype + do_ + ttype + will + linemode, "",
         dont + echo + dont + naws + dont + ttype + wont + ttype + dont + linemode},
        {dont + echo + wont + binary + wont + naws, "", ""},
        {std::string("fat\r\0a\r\nb\nc\r", 12), "fat\ra\rb\rc\r", ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        n++;
        auto all = splits_of(c.caller);
        if (c.caller.size() > 1000) all = {all[0], all[1], all[2], all.back()};
        for (const auto& pieces : all) {
            telnet_run run = telnet_in(pieces, line_telnet_mode::passive);
            EXPECT_TRUE(run.to_door == c.door) << "case " << n << describe(pieces) << ": " << run.to_door.size() << " bytes";
            EXPECT_EQ(run.answers, c.answers) << "case " << n << describe(pieces);
        }
    }
}

TEST(LineTelnet, CommandsAreTakenOutAndEnterIsOneCr) {
    const std::string agreed = do_ + echo + do_ + sga + will + sga + do_ + binary + will + binary;
    const struct {
        std::string caller, door, answers;
    } cases[] = {
        {"fat\r", "fat\r", ""},
        {std::string("fat\r\0next", 9), "fat\rnext", ""},
        {"fat\r\nnext", "fat\rnext", ""},
        // A lone LF is Enter too.
        {std::string("\r\r\0\r\n\n", 6), "\r\r\r\r", ""},
        {"a\nb\n\nc", "a\rb\r\rc", ""},
        {iac + iac + "x" + iac + iac, "\xff" "x\xff", ""},
        {"a" + iac + "\xf1" + "b" + iac + "\xf6" + "c", "abc", ""},
        // Answers to the door's offers are not answered; other requests are refused.
        {agreed + std::string("ok\r\0", 4), "ok\r", ""},
        {will + linemode + "\"", "\"", dont + linemode},
        {do_ + ttype + will + linemode + "x", "x", wont + ttype + dont + linemode},
        {will + ttype + "x", "x", sb + ttype + "\x01" + se},
        {dont + echo + wont + sga, "", ""},
        // Subnegotiations of any length, IAC inside them included, reach nobody.
        {sb + ttype + "\0xterm" + se + "y", "y", ""},
        {sb + linemode + std::string(40000, 'x') + se + "after", "after", ""},
        {sb + linemode + std::string(100, '\xff') + se + "z", "z", ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        n++;
        auto all = splits_of(c.caller);
        // Every split of the short cases; the long one whole, byte by byte and at its ends.
        if (c.caller.size() > 1000) all = {all[0], all[1], all[2], all.back()};
        for (const auto& pieces : all) {
            telnet_run run = telnet_in(pieces);
            EXPECT_TRUE(run.to_door == c.door) << "case " << n << describe(pieces) << ": " << run.to_door.size()
                                               << " bytes, ending " << run.to_door.substr(run.to_door.size() < 20 ? 0 : run.to_door.size() - 20);
            EXPECT_EQ(run.answers, c.answers) << "case " << n << describe(pieces);
        }
    }
}

TEST(LineTelnet, KeepsTheWindowSizeTheClientReports) {
    const struct {
        std::string caller;
        int columns, rows;
    } cases[] = {
        {will + naws + sb + naws + std::string("\0\x50\0\x28", 4) + se, 80, 40},
        {sb + naws + std::string("\x01\x00\0", 3) + iac + iac + se + "k", 256, 255},
        {sb + naws + "\0\x50" + se, 0, 0},  // too short: no window
    };
    int n = 0;
    for (const auto& c : cases) {
        n++;
        for (const auto& pieces : splits_of(c.caller)) {
            telnet_run run = telnet_in(pieces);
            EXPECT_EQ(run.columns, c.columns) << "case " << n << describe(pieces);
            EXPECT_EQ(run.rows, c.rows) << "case " << n << describe(pieces);
            EXPECT_EQ(run.to_door, n == 2 ? "k" : "") << "case " << n;
        }
    }
}

TEST(LineTelnet, DoorBytesGoOutWith255Doubled) {
    std::string every;
    for (int b = 0; b < 256; b++) every += char(b);
    std::string expected = every.substr(0, 255) + "\xff\xff";
    line_telnet state;
    std::string offers;
    ASSERT_TRUE(line_telnet_start(state, offers));
    std::string out;
    line_telnet_to_caller(state, bytes_of(every), int(every.size()), out);
    EXPECT_EQ(out, expected);
    out.clear();
    std::string ff = "\xff\xff" "a\xff";
    line_telnet_to_caller(state, bytes_of(ff), int(ff.size()), out);
    EXPECT_EQ(out, "\xff\xff\xff\xff" "a\xff\xff");
    line_telnet_end(state);
}

}  // namespace
