// The name prompt on the in-memory line: every form of Enter, the editing keys, what never
// becomes part of a name, the bytes after Enter left for the door, and the ways no name comes.
#include <gtest/gtest.h>

#include <string>

#include "platform/fakes/fake_clock.h"
#include "platform/fakes/fake_line.h"
#include "platform/host_clock.h"
#include "platform/host_env.h"
#include "platform/host_line.h"
#include "platform/host_program.h"
#include "tools/rzdrop/drop_ask_name.h"
#include "tools/rzdrop/drop_line.h"

namespace {

class AskName : public ::testing::Test {
protected:
    void SetUp() override {
        reset_host_env();
        reset_host_program();
        host_clock_use_fake(host_date_time{});
        host_line_use_fake();
    }
    void TearDown() override {
        reset_host_line();
        reset_host_clock();
        reset_host_env();
    }
};

TEST_F(AskName, EnterInEveryFormEndsTheNameAndNothingElseBecomesPartOfIt) {
    struct name_case {
        std::string typed;
        std::string name;
        std::string left;  // still in the line for the door
        std::string echo;
    };
    const name_case cases[] = {
        {"Bob\r", "Bob", "", "Bob\r\n"},
        {"Bob\r\n", "Bob", "\n", "Bob\r\n"},
        {std::string("Bob\r\0", 5), "Bob", std::string(1, '\0'), "Bob\r\n"},
        {"Bob\nkeys", "Bob", "keys", "Bob\r\n"},
        {"\r", "", "", "\r\n"},
        {"Box\x08" "b\r", "Bob", "", "Box\b \bb\r\n"},
        {"\x7f\x08" "Bob\r", "Bob", "", "Bob\r\n"},  // nothing to rub out yet
        {"\x1b[A\x1b[12;40RB\x01o\x1bOPb\x07\r", "Bob", "", "Bob\r\n"},
        {"Jos\xc3\xa9\x08\r", "Jos", "", "Jos\xc3\xa9\b \b\r\n"},
        {std::string(30, 'a') + "\r", std::string(25, 'a'), "", std::string(25, 'a') + "\r\n"},
    };
    for (const name_case& c : cases) {
        SCOPED_TRACE(c.typed);
        host_line_use_fake();
        fake_line.to_door = c.typed;
        std::string name, terminal, why;
        ASSERT_TRUE(drop_ask_name("stdio,telnet", "Name: ", &name, &terminal, &why)) << why;
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(fake_line.to_door, c.left);
        EXPECT_EQ(fake_line.from_door, "Name: " + c.echo);
        EXPECT_FALSE(fake_line.opened);
    }
}

TEST_F(AskName, NoNameComesWhenTheCallerLeavesOrStaysSilent) {
    std::string name, terminal, why;
    fake_line.to_door = "Bo";
    int64_t start = host_monotonic_ms();
    EXPECT_FALSE(drop_ask_name("stdio", "Name: ", &name, &terminal, &why));
    EXPECT_EQ(why, "no name within 120 seconds");
    EXPECT_GE(host_monotonic_ms() - start, drop_name_wait_ms);

    host_line_use_fake();
    fake_line.alive = false;
    EXPECT_FALSE(drop_ask_name("stdio", "Name: ", &name, &terminal, &why));
    EXPECT_EQ(why, "the caller left");
}

TEST(DropLine, TheDoorsLineGetsAutoUnlessACharsetIsNamed) {
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"stdio", "", "stdio,auto"},
        {"fd:5,telnet=passive", "", "fd:5,telnet=passive,auto"},
        {"fd:5,telnet=passive", "utf-8", "fd:5,telnet=passive,utf-8"},
        {"/dev/ttyUSB0", "cp437", "/dev/ttyUSB0,cp437"},
        {"stdio,utf-8", "", "stdio,utf-8"},
        {"stdio,auto", "", "stdio,auto"},
        {"/srv/utf-8", "", "/srv/utf-8,auto"},  // an endpoint is no option
    };
    for (const auto& [setting, extra, value] : cases) EXPECT_EQ(drop_line_value(setting, extra), value) << setting;
    // The name is asked on a negotiating line; the door after it neither negotiates nor asks
    // the terminal again.
    EXPECT_EQ(drop_asking_setting("fd:0,telnet=passive,auto"), "fd:0,telnet,auto");
    EXPECT_EQ(drop_asking_setting("stdio,utf-8"), "stdio,utf-8");
    const std::tuple<const char*, const char*, const char*> after[] = {
        {"stdio,telnet,auto", "terminal utf-8, 80x24, xterm-256color", "stdio,telnet=passive,utf-8"},
        {"fd:0,telnet=passive,auto", "terminal cp437", "fd:0,telnet=passive,cp437"},
        {"fd:0,telnet,auto", "terminal cp437, CAN as ^, 80x24", "fd:0,telnet=passive,cp437,can=^"},
        // No answer within the time-out is code page 437 all the same: the door does not ask again.
        {"fd:0,telnet,auto", "terminal cp437 (no answer), 80x24, ansi", "fd:0,telnet=passive,cp437"},
        {"stdio,auto", "terminal cp437 (no answer)", "stdio,cp437"},
        {"fd:0,telnet=passive,auto", "", "fd:0,telnet=passive,auto"},
        {"stdio,auto", "terminal vt52", "stdio,auto"},
        {"fd:0,utf-8", "terminal utf-8, 80x24", "fd:0,utf-8"},
    };
    for (const auto& [setting, terminal, door] : after)
        EXPECT_EQ(drop_setting_after_asking(setting, terminal), door) << setting << " " << terminal;
}

}  // namespace
