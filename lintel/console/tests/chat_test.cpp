// Sysop chat with a scripted caller line and local keyboard: word wrap, ESC from either side,
// the end of the call, each side's colour.
#include <gtest/gtest.h>

#include "lintel/console/sysop_chat.h"
#include "lintel/console/tests/console_test_setup.h"
#include "lintel/terminal/screen_record.h"

using namespace console_test;

namespace {

std::string sysop_later;  // typed on the local keyboard at the first wait
void type_sysop_later() {
    if (sysop_later.empty()) return;
    sysop_types(sysop_later);
    sysop_later.clear();
}

void chat_with(std::string_view caller_keys, std::string sysop_keys) {
    caller_types(caller_keys);
    sysop_later = std::move(sysop_keys);
    on_wait = type_sysop_later;
    sysop_chat();
}

// The screen row whose text begins with prefix, 0 when none.
int row_starting(const std::string& prefix) {
    for (int r = 1; r <= 23; r++)
        if (row(r).compare(0, prefix.size(), prefix) == 0) return r;
    return 0;
}

TEST(SysopChat, WordBegunNearTheRightEdgeMovesToTheNextLine) {
    start_console_call();
    chat_with(std::string(67, 'x') + " word", "\x1b");
    int r = row_starting(std::string(67, 'x'));
    ASSERT_GT(r, 0);
    EXPECT_EQ(row(r), padded(std::string(67, 'x'), 80));  // the blank stays at the end
    EXPECT_EQ(row(r + 1).substr(0, 5), "word ");
}

TEST(SysopChat, CharacterPastColumn78StartsANewLine) {
    start_console_call();
    chat_with(std::string(78, 'y') + "z", "\x1b");
    int r = row_starting(std::string(78, 'y'));
    ASSERT_GT(r, 0);
    EXPECT_EQ(row(r).substr(78, 2), "  ");
    EXPECT_EQ(row(r + 1).substr(0, 2), "z ");
}

TEST(SysopChat, BlankPastColumn78IsALineEnd) {
    start_console_call();
    chat_with(std::string(78, 'q') + " r", "\x1b");
    int r = row_starting(std::string(78, 'q'));
    ASSERT_GT(r, 0);
    EXPECT_EQ(row(r + 1).substr(0, 2), "r ");
}

TEST(SysopChat, CallersEscapeIsIgnoredTheSysopsEndsTheChat) {
    start_console_call();
    chat_with("a\x1b" "b\x08" "c\r" "d", "\x1b");
    std::string out = sent();
    EXPECT_NE(out.find("Sysop CHAT active at "), std::string::npos);
    EXPECT_NE(out.find("ab\b \bc\r\nd"), std::string::npos);  // ESC shown as nothing
    EXPECT_EQ(out.find('\x1b'), std::string::npos);
    EXPECT_EQ(count_of(out, "Sysop CHAT ended at "), 1u);
    EXPECT_FALSE(caller.chat_active);
    EXPECT_TRUE(row_starting("Press (ESC) to exit chat mode.  Sysop CHAT active at ") > 0);
    EXPECT_EQ(out.find("Press (ESC)"), std::string::npos);  // local screen only
}

TEST(SysopChat, EndOfTheCallEndsTheChat) {
    start_console_call();
    caller_types("hi");
    on_wait = [] { caller.end_of_call = true; };
    sysop_chat();
    EXPECT_EQ(count_of(sent(), "Sysop CHAT ended at "), 1u);
    EXPECT_EQ(sent().find('\xe3'), std::string::npos);  // the end-of-call code is not shown
    EXPECT_FALSE(caller.chat_active);
}

TEST(SysopChat, ChatWhileChattingDoesNothing) {
    start_console_call();
    caller.chat_active = true;
    sysop_chat();
    EXPECT_EQ(sent(), "");
    EXPECT_TRUE(caller.chat_active);
}

TEST(SysopChat, EachSideTypesInItsOwnColourWithTheDisplayForcedOn) {
    start_console_call();
    caller.graphics = true;
    put_chars(caller.pcboard_sys, sys_display_switch, 2, " 0");
    chat_with("c", "s\x1b");
    EXPECT_EQ(caller.pcboard_sys[sys_display_switch], uint8_t('-'));
    int r = row_starting("cs");
    ASSERT_GT(r, 0);
    EXPECT_EQ(local_cell(1, r).attribute & 0x07, 7);  // the caller in white
    EXPECT_EQ(local_cell(2, r).attribute & 0x07, 2);  // the sysop in green
}

}  // namespace
