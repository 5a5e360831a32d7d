#include <gtest/gtest.h>

#include "lintel/terminal/debug_log.h"
#include "lintel/terminal/macros.h"
#include "platform/host_printer.h"
#include "tests/support/kit_fixture.h"

using namespace kit_test;

namespace {

class Colors : public ::testing::Test {
protected:
    void SetUp() override {
        start_call(test_day_at(14, 5));
        caller.graphics = true;
    }
    void TearDown() override {
        reset_host_line();
        reset_host_clock();
        reset_host_printer();
    }
};

TEST_F(Colors, SgrSequenceFollowsGraphicsAndIsRemembered) {
    EXPECT_EQ(sgr_sequence("0;1;31"), "\x1b[0;1;31m");
    EXPECT_EQ(last_color, "\x1b[0;1;31m");
    caller.graphics = false;
    EXPECT_EQ(sgr_sequence("0;1;31"), "");
    EXPECT_EQ(last_color, "");
}

TEST_F(Colors, ColourTableAndItsEntryPoints) {
    const struct {
        cstr<20> (*colour)();
        int index;
        const char* expected;
    } cases[] = {
        {[] { return ansi_color(0); }, 0, "\x1b[0m"},   {ansi_red, 1, "\x1b[0;1;31m"},
        {ansi_green, 2, "\x1b[0;1;32m"},                {ansi_yellow, 3, "\x1b[0;1;33m"},
        {ansi_blue, 4, "\x1b[0;1;34m"},                 {ansi_magenta, 5, "\x1b[0;1;35m"},
        {ansi_cyan, 6, "\x1b[0;1;36m"},                 {ansi_white, 7, "\x1b[0;1;37m"},
        {ansi_gray, 8, "\x1b[0m"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.colour(), c.expected) << "entry " << c.index;
        EXPECT_EQ(ansi_color(c.index), c.expected) << "entry " << c.index;
    }
    EXPECT_EQ(ansi_color(9), "");
    EXPECT_EQ(ansi_color(-1), "");

    // The BBS's default colour replaces entry 0 at start-up.
    color_table[0] = "0;1;44";
    put_default_color();
    EXPECT_EQ(sent(), "\x1b[0;1;44m");
}

TEST_F(Colors, XColorCodes) {
    const struct {
        std::string code;
        std::string expected;
    } cases[] = {
        {"@X1F", "\x1b[0;1;44m"},
        {"@X07", "\x1b[0m"},
        {"@X70", "\x1b[0;30;47m"},
        {"@X4E", "\x1b[0;1;33;41m"},
        {"@XCA", "\x1b[0;1;32;5;41m"},
        {"@X80", "\x1b[0;30;5m"},
        {"@X1f", ""},  // lower-case digits fall outside 0..15
        {"@Xa1", ""},
        {"@X1G", ""},
        {"@X1/", ""},
        {"@X1", ""},   // cut short by the end of the text
        {"@X", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(x_color_code(c.code), c.expected) << c.code;

    caller.graphics = false;
    EXPECT_EQ(x_color_code("@X1F"), "");
}

TEST_F(Colors, X00RemembersTheScreenColourAndXFFGivesItBack) {
    set_text_attribute(0x9E);  // blinking bright yellow on blue
    last_color = "unchanged";
    EXPECT_EQ(x_color_code("@X00"), "");
    EXPECT_EQ(last_color, "unchanged");
    set_text_attribute(0x07);
    EXPECT_EQ(x_color_code("@XFF"), "\x1b[0;1;33;5;44m");
}

}  // namespace
