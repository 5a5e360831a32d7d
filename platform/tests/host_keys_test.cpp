// The sysop terminal's key decoding without a terminal: the table lookup, and typed characters
// (sequences in one burst, cut off by the time-out, overlong, with Alt, beyond ASCII) to PC keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host_keys.h"

namespace {

// PC key bytes as the key queue holds them: an extended key is 0 then its scan code.
std::vector<int> bytes_of(const host_key_output& out) {
    std::vector<int> got;
    for (int i = 0; i < out.count; i++) {
        if (out.keys[i].kind == host_pc_kind::extended) got.push_back(0);
        got.push_back(out.keys[i].code);
    }
    return got;
}

// Types the characters at time 0; "|" stands for the time-out passing (the pending sequence
// is settled).
std::vector<int> decode(const std::u32string& typed) {
    host_key_decoder decoder;
    std::vector<int> got;
    for (char32_t c : typed) {
        host_key_output out;
        if (c == U'|') host_keys_settle(decoder, out);
        else host_keys_feed(decoder, c, 0, out);
        for (int b : bytes_of(out)) got.push_back(b);
    }
    return got;
}

TEST(HostKeys, LookupAnswersFoundPartialOrNone) {
    struct lookup_case {
        const char* bytes;
        host_key_match match;
        host_pc_kind kind;
        int code;
    } cases[] = {
        {"\x1bOP", host_key_match::found, host_pc_kind::extended, 0x3B},
        {"\x1b[21;2~", host_key_match::found, host_pc_kind::extended, 0x5D},
        {"\x1b[[E", host_key_match::found, host_pc_kind::extended, 0x3F},  // Linux console F5
        {"\x1bOM", host_key_match::found, host_pc_kind::plain, 13},
        {"\x1b[1;5A", host_key_match::found, host_pc_kind::none, 0},     // Ctrl-Up: no PC key
        {"\x1b", host_key_match::partial, host_pc_kind::none, 0},
        {"\x1b[[", host_key_match::partial, host_pc_kind::none, 0},      // not a final "["
        {"\x1b[1;2", host_key_match::partial, host_pc_kind::none, 0},
        {"\x1bO", host_key_match::partial, host_pc_kind::none, 0},
        {"\x1bx", host_key_match::none, host_pc_kind::none, 0},
        {"\x1bOx", host_key_match::none, host_pc_kind::none, 0},
        {"\x1b[\x01", host_key_match::none, host_pc_kind::none, 0},
    };
    int number = 0;
    for (const lookup_case& c : cases) {
        number++;
        host_pc_key key;
        EXPECT_EQ(host_key_lookup(c.bytes, key), c.match) << "case " << number;
        if (c.match != host_key_match::found) continue;
        EXPECT_EQ(key.kind, c.kind) << "case " << number;
        EXPECT_EQ(key.code, c.code) << "case " << number;
    }
}

TEST(HostKeys, TypedCharactersBecomePcKeys) {
    struct typing_case {
        std::u32string typed;
        std::vector<int> pc;
    } cases[] = {
        {U"\x1b[A\x1bOB", {0, 0x48, 0, 0x50}},              // both cursor modes
        {U"\x1b[15~\x1b[24~", {0, 0x3F, 0, 0x86}},          // F5, F12
        {U"a\x7f\r", {'a', 8, 13}},                         // DEL is Backspace
        {U"\u00e9\u2588\u4e00", {0x82, 0xDB}},              // cp437 glyphs; no glyph, no key
        {U"\x1b|", {27}},                                   // a lone ESC after the time-out
        {U"\x1bx\x1bN\x1b" U"5\x1b" U"0", {0, 0x2D, 0, 0x31, 0, 0x7C, 0, 0x81}},  // Alt
        {U"\x1bO|", {0, 0x18}},                             // ESC O cut off: Alt-O
        {U"\x1b[|", {27, '['}},                             // ESC [ cut off
        {U"\x1b[1;2|", {27, '[', '1', ';', '2'}},           // cut-off unknown sequence is typed
        {U"\x1b[1;5Aq", {'q'}},                             // a key the PC has not is dropped
        {U"\x1b\x1b[C", {27, 0, 0x4D}},                     // ESC, then Right
        {U"\x1b[;\u00e9", {27, '[', ';', 0x82}},            // beyond ASCII ends a sequence
        {U"\x1b[" + std::u32string(30, U'1') + U"~z", {'z'}},  // overlong: dropped whole
        {U"\x1b[" + std::u32string(30, U'1') + U"|z", {'z'}},  // overlong and cut off
    };
    int number = 0;
    for (const typing_case& c : cases) {
        number++;
        EXPECT_EQ(decode(c.typed), c.pc) << "case " << number;
    }
}

TEST(HostKeys, PendingSequenceTimesOutFromItsEsc) {
    host_key_decoder decoder;
    host_key_output out;
    EXPECT_EQ(host_keys_time_left(decoder, 1000), -1);
    host_keys_feed(decoder, U'\x1b', 1000, out);
    host_keys_feed(decoder, U'[', 1010, out);
    EXPECT_EQ(out.count, 0);
    EXPECT_EQ(host_keys_time_left(decoder, 1010), host_key_timeout_ms - 10);
    EXPECT_EQ(host_keys_time_left(decoder, 1000 + host_key_timeout_ms + 5), 0);
    host_keys_feed(decoder, U'D', 1020, out);
    EXPECT_EQ(bytes_of(out), (std::vector<int>{0, 0x4B}));
    EXPECT_EQ(host_keys_time_left(decoder, 1020), -1);
}

}  // namespace
