// What the host sees of the door on standard error, and the delay prompt of a door that
// cannot start at a terminal: Enter ends it and nothing typed reaches the shell afterwards.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/e2e/door_site.h"
#include "tests/e2e/e2e_support.h"

namespace {

const std::string rzdoor = std::string(RZ_BIN_DIR) + "/rzdoor";

class HostLogRun : public ::testing::Test {
protected:
    door_site site;
    pty_process p;
    void TearDown() override {
        print_trace(p, "the terminal saw");
        pty_kill(p);
    }
    // The door run by a shell on the test's pty, so that its descriptors can be pointed
    // where a host would point them.
    bool start_shell(const std::string& script, std::vector<std::string> env) {
        spawn_options o;
        o.program = "/bin/sh";
        o.args = {"-c", script};
        o.env = {"LINTEL_DRIVE_C=" + site.root(), "RZDOOR=" + rzdoor};
        for (auto& e : env) o.env.push_back(e);
        o.cwd = site.work();
        o.slave_as_stdio = true;
        return pty_spawn(p, o);
    }
};

// A door without a console that cannot start tells the host why, on standard error only.
TEST_F(HostLogRun, SlowFailedStartIsReportedOnStandardErrorWithThePrefix) {
    site.write();
    std::filesystem::remove(site.dir.pcb / "PCBOARD.SYS");
    std::string err = site.work() + "/stderr.txt";
    ASSERT_TRUE(start_shell("exec \"$RZDOOR\" RZ.CNF 'C:\\PCB' </dev/null >/dev/null 2>stderr.txt",
                            {"LINTEL_CONSOLE=none", "LINTEL_COM1=/dev/null"}));
    EXPECT_EQ(pty_wait_exit(p, 30000), 99);
    std::string text = read_file(err);
    EXPECT_NE(text.find("] Can't open: C:\\PCB\\PCBOARD.SYS\n"), std::string::npos) << text;
    // Every line carries the prefix with the node's name (or "-" before it is known).
    size_t start = 0;
    ASSERT_FALSE(text.empty());
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        ASSERT_NE(end, std::string::npos) << text;
        std::string line = text.substr(start, end - start);
        EXPECT_TRUE(line.starts_with("rzdoor[1]: ") || line.starts_with("rzdoor[-]: ")) << line;
        start = end + 1;
    }
}

// At a terminal, with the console not yet open: Enter ends the 15-second wait, and keys
// typed during it are read up instead of reaching the shell the door returns to.
TEST_F(HostLogRun, DelayPromptAtATerminalEndsOnEnterAndLeavesNothingForTheShell) {
    // A terminal in its normal line mode, as a sysop's shell has it.
    ASSERT_TRUE(start_shell("stty sane; \"$RZDOOR\"; echo \"exit=$?\"; echo ready; read -r line; echo \"shell got [$line]\"", {}));
    ASSERT_TRUE(pty_wait_for(p, "(15 second delay) Press (Enter): "));
    pty_send(p, "xyz\r");
    // Well inside the 15 seconds.
    ASSERT_TRUE(pty_wait_for(p, "exit=99", 5000));
    ASSERT_TRUE(pty_wait_for(p, "ready"));
    pty_send(p, "ok\r");
    ASSERT_TRUE(pty_wait_for(p, "shell got ["));
    ASSERT_TRUE(pty_wait_for(p, "]"));
    EXPECT_NE(p.seen.find("shell got [ok]"), std::string::npos);
    EXPECT_EQ(pty_wait_exit(p), 0);
}

// With the console on the sysop's terminal, the report is shown again once curses has given
// the terminal back, so that it stays on the screen.
TEST_F(HostLogRun, FatalReportStaysVisibleAfterTheConsoleGivesTheTerminalBack) {
    ASSERT_TRUE(start_shell("exec \"$RZDOOR\" 2>&1", {"LINTEL_CONSOLE=tty"}));
    ASSERT_TRUE(pty_wait_for(p, "Press (Enter)"));
    pty_send(p, "\r");
    ASSERT_TRUE(pty_wait_for(p, "rzdoor[-]: Error:  Invalid command parameters", 5000));
    EXPECT_EQ(pty_wait_exit(p), 99);
    size_t report = p.seen.find("rzdoor[-]: ");
    size_t given_back = p.seen.rfind("\x1b[?1049l");
    ASSERT_NE(given_back, std::string::npos);
    EXPECT_GT(report, given_back);
    EXPECT_EQ(p.seen.find("rzdoor[-]: "), p.seen.rfind("rzdoor[-]: "));  // once
}

}  // namespace
