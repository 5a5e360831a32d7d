// Number, text and path helpers: tables of cases with the exact result texts.
#include <gtest/gtest.h>

#include "lintel/support/bit_flags.h"
#include "lintel/support/counted_string.h"
#include "lintel/support/dos_path.h"
#include "lintel/support/env_flag.h"
#include "lintel/support/heap_text.h"
#include "lintel/support/number_text.h"
#include "lintel/support/text_edit.h"
#include "platform/host_env.h"

namespace {

TEST(number_text, digits_only_reading) {
    struct row {
        const char* text;
        int32_t as_long;
        int16_t as_int;
        uint16_t as_word;
    };
    const row rows[] = {
        {"1,234", 1234, 1234, 1234}, {"-5", 5, 5, 5},         {"abc", 0, 0, 0},
        {"12a34", 1234, 1234, 1234}, {"", 0, 0, 0},           {"40000", 40000, -25536, 40000},
        {"65536", 65536, 0, 0},      {" 0007 ", 7, 7, 7},     {"2147483647", 2147483647, -1, 65535},
    };
    for (const row& r : rows) {
        EXPECT_EQ(text_to_long(r.text), r.as_long) << r.text;
        EXPECT_EQ(text_to_int(r.text), r.as_int) << r.text;
        EXPECT_EQ(text_to_word(r.text), r.as_word) << r.text;
    }
}

TEST(number_text, decimal_hex_and_two_digit_forms) {
    EXPECT_EQ(int_to_text(0), "0");
    EXPECT_EQ(int_to_text(-32768), "-32768");
    EXPECT_EQ(int_to_text(120), "120");
    EXPECT_EQ(long_to_text(-2147483647 - 1), "-2147483");  // capacity 8 keeps the first 8
    EXPECT_EQ(long_to_text(12345678), "12345678");
    EXPECT_EQ(long_to_text(123456789), "12345678");
    EXPECT_EQ(word_to_text(65535), "65535");
    EXPECT_EQ(word_to_hex(1016), "03F8");
    EXPECT_EQ(word_to_hex(0), "0000");
    EXPECT_EQ(word_to_hex(0xABCD), "ABCD");
    struct row {
        int32_t n;
        const char* text;
    };
    const row digits[] = {{5, "05"}, {7, "07"}, {123, "23"}, {0, "00"}, {91, "91"}, {105, "05"}};
    for (const row& r : digits) EXPECT_EQ(two_digits(r.n), r.text) << r.n;
}

TEST(number_text, fixed_notation_and_commas) {
    EXPECT_EQ(real_to_text(3.14159, 8, 2), "    3.14");
    EXPECT_EQ(real_to_text(2.5, 0, 0), "3");
    EXPECT_EQ(real_to_text(-2.5, 0, 0), "-3");
    EXPECT_EQ(real_to_text(1234567.0, 0, 0), "1234567");
    EXPECT_EQ(real_to_text(0.125, 6, 3), " 0.125");
    struct row {
        const char* in;
        const char* out;
    };
    const row rows[] = {{"999", "999"},        {"1000", "1,000"},     {"1000k", "1,000k"},
                        {"1234567", "1,234,567"}, {"12345k", "12,345k"}, {"", ""},
                        {"-1234", "-1,234"},   {"123456", "123,456"}};
    for (const row& r : rows) EXPECT_EQ(insert_commas(r.in), r.out) << r.in;
}

// Positions count from 1; a position or count outside the text does nothing rather than
// reaching past it, and an insert is cut to the capacity.
TEST(counted_string, one_based_edits_at_the_edges) {
    struct row {
        const char* name;
        void (*edit)(cstr<6>&);
        const char* result;
    };
    const row rows[] = {
        {"erase first", [](cstr<6>& t) { t.erase1(1, 1); }, "bcde"},
        {"erase past the end", [](cstr<6>& t) { t.erase1(4, 9); }, "abc"},
        {"erase at 0", [](cstr<6>& t) { t.erase1(0, 2); }, "abcde"},
        {"erase after the text", [](cstr<6>& t) { t.erase1(6, 1); }, "abcde"},
        {"insert before 1", [](cstr<6>& t) { t.insert1(1, "X"); }, "Xabcde"},
        {"insert at 0 goes first", [](cstr<6>& t) { t.insert1(0, "X"); }, "Xabcde"},
        {"insert after the text", [](cstr<6>& t) { t.insert1(6, "X"); }, "abcdeX"},
        {"insert cut to capacity", [](cstr<6>& t) { t.insert1(3, "XYZ"); }, "abXYZc"},
        {"set at the last", [](cstr<6>& t) { t.set_at1(5, 'E'); }, "abcdE"},
        {"set after the text", [](cstr<6>& t) { t.set_at1(6, 'F'); }, "abcde"},
    };
    for (const row& r : rows) {
        cstr<6> t("abcde");
        r.edit(t);
        EXPECT_EQ(t, r.result) << r.name;
    }
    const cstr<6> t("abcde");
    EXPECT_EQ(t.substr1(1, 2), "ab");
    EXPECT_EQ(t.substr1(5, 3), "e");
    EXPECT_EQ(t.substr1(6, 1), "");
    EXPECT_EQ(t.substr1(0, 3), "");
    EXPECT_EQ(t.at1(1), 'a');
    EXPECT_EQ(t.at1(0), 0);
    EXPECT_EQ(t.at1(6), 0);
    EXPECT_EQ(t.find1("cd"), 3);
    EXPECT_EQ(t.find1("ea"), 0);
    EXPECT_EQ(t.find1(""), 0);
    EXPECT_EQ(t.find_char1('e'), 5);
    EXPECT_EQ(t.find_char1('z'), 0);
}

TEST(text_edit, width_trim_case_and_position) {
    EXPECT_EQ(fixed_width("abc", 5), "abc  ");
    EXPECT_EQ(fixed_width("abc", 2), "ab");
    EXPECT_EQ(fixed_width("abc", 0), "");
    EXPECT_EQ(fixed_width("abc", 200).size(), 80);
    cstr<20> t(" \t x y \r\n");
    trim_right(t);
    EXPECT_EQ(t, " \t x y");
    trim_left(t);
    EXPECT_EQ(t, "x y");
    cstr<20> u("abz{\x82}AZ");
    upper_case(u);
    EXPECT_EQ(u, "ABZ{\x82}AZ");
    EXPECT_EQ(char_position('c', "abcabc"), 3);
    EXPECT_EQ(char_position('q', "abc"), 0);
}

TEST(text_edit, replace_all_searches_again_and_stops_at_ten) {
    struct row {
        const char* text;
        const char* pattern;
        const char* replacement;
        const char* result;
    };
    const row rows[] = {
        {"a-b-c", "-", "+", "a+b+c"},
        {"xx", "x", "xx", "xxxxxxxxxxxx"},  // ten replacements of one x by two
        {"abc", "", "z", "abc"},
        {"abc", "d", "z", "abc"},
        {"aaaa", "aa", "a", "a"},
        {"@USER@ is @USER@", "@USER@", "JOHN", "JOHN is JOHN"},
    };
    for (const row& r : rows) {
        cstr<255> text(r.text);
        replace_all(text, r.pattern, r.replacement);
        EXPECT_EQ(text, r.result) << r.text << " / " << r.pattern;
    }
    const std::string long_text = std::string(250, 'a') + "X";
    cstr<255> full(long_text);
    replace_all(full, "X", "0123456789");
    EXPECT_EQ(full.size(), 255);  // cut to the capacity
}

TEST(dos_path, joining_and_splitting) {
    EXPECT_EQ(make_path("C:\\PCB", "x.txt"), "C:\\PCB\\X.TXT");
    EXPECT_EQ(make_path("C:\\PCB\\", "x.txt"), "C:\\PCB\\X.TXT");
    EXPECT_EQ(make_path("", "x.txt"), "\\X.TXT");
    EXPECT_EQ(make_path3("c:\\pcb\\", "users", ".bak"), "C:\\PCB\\USERS.BAK");
    struct row {
        const char* path;
        const char* directory;
        const char* name;
    };
    const row rows[] = {
        {"C:\\PCB\\X.TXT", "C:\\PCB", "X.TXT"},
        {"C:\\X.TXT", "C:", "X.TXT"},
        {"X.TXT", "", "X.TXT"},
        {"\\GEN\\BLT.1", "\\GEN", "BLT.1"},
        {"C:X.TXT", "C:", "X.TXT"},
        {"C:/PCB/X.TXT", "C:", "X.TXT"},  // only backslashes split a directory off
        {"PCB\\X.TXT", "PCB", "PCB\\X.TXT"},  // no drive or root: unchanged
        {"1:\\X", "1:", "1:\\X"},        // first character below A: unchanged
        {"c:/pcb/x", "c:", "x"},          // lower-case drive letters are above A too
    };
    for (const row& r : rows) {
        EXPECT_EQ(path_directory(r.path), r.directory) << r.path;
        EXPECT_EQ(strip_directory(r.path), r.name) << r.path;
    }
}

TEST(dos_path, wildcard_match_cases) {
    struct row {
        const char* pattern;
        const char* name;
        bool match;
    };
    const row rows[] = {
        {"*.*", "README", true},        {"*.", "README", true},       {"*.", "READ.ME", false},
        {"*.", "ABCDEFGHI.J", true},    {"A?C.*", "ABC.TXT", true},   {"*.TXT", "ABC.TXT", true},
        {"*.TXT", "ABC.TX", false},     {"*.TXT", "abc.txt", true},   {"ABC.TXT", "ABC.TXT", true},
        {"ABC.TXT", "ABD.TXT", false},  {"ABC", "ABCD", false},       {"A*", "ABCD", true},
        {"?", "", false},               {"B*.ZIP", "BIG.ZIP", true},  {"B*.ZIP", "BIG.ARC", false},
        {"ABCDEFGH.TXT", "ABCDEFGH.TXTX", true},  // 13 characters: the first 12 count
        {"*.T?T", "A.TXT", true},       {"X*Y", "XAAY", true},        {"X*Y", "XAAZ", false},
    };
    for (const row& r : rows)
        EXPECT_EQ(wildcard_match(r.pattern, r.name), r.match) << r.pattern << " vs " << r.name;
}

TEST(heap_text, exact_blocks_append_and_release) {
    char* p = nullptr;
    EXPECT_EQ(heap_view(p), "");
    savestr(p, "hello");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(uint8_t(p[0]), 5);
    EXPECT_EQ(heap_view(p), "hello");
    savestr_append(p, " world");
    EXPECT_EQ(heap_view(p), "hello world");
    savestr(p, heap_view(p).substr(6));  // the text may come from the old block
    EXPECT_EQ(heap_view(p), "world");
    free_str(p);
    EXPECT_EQ(p, nullptr);
    free_str(p);
    savestr(p, std::string(300, 'x'));
    EXPECT_EQ(heap_view(p).size(), 255u);
    free_str(p);
}

TEST(bits_and_env, bit_flags_and_switches) {
    uint8_t b = 0x10;
    EXPECT_TRUE(bits_set(b, 0x30));
    EXPECT_FALSE(bits_set(b, 0x01));
    set_bits(b, 0x03, true);
    EXPECT_EQ(b, 0x13);
    set_bits(b, 0x11, false);
    EXPECT_EQ(b, 0x02);

    reset_host_env();
    struct row {
        const char* value;
        bool on;
    };
    const row rows[] = {{nullptr, false}, {"ON", true}, {"on", true}, {"On", true},
                        {"ON ", false},   {"OFF", false}, {"", false}, {" ON", false}};
    for (const row& r : rows) {
        host_env_override("LNTDEBUG", r.value);
        EXPECT_EQ(env_flag_on("LNTDEBUG"), r.on) << (r.value ? r.value : "(unset)");
    }
    reset_host_env();
}

}  // namespace
