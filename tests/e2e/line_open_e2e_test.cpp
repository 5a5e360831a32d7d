// Start-up errors of the door run by a host's shell: a caller's line that cannot be used, and a
// local run with no console; each is said on standard error and ends with exit code 99, not
// as a call whose carrier was lost.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/door_site.h"
#include "tests/e2e/e2e_support.h"

namespace {

struct unusable_case {
    const char* name;
    const char* setting;   // LINTEL_COM1; $PWD is the door's directory
    const char* redirect;  // descriptors the shell sets up for the door
    const char* local;     // the LOCAL parameter, or nothing
    const char* said;      // the line on standard error
};

void PrintTo(const unusable_case& c, std::ostream* os) { *os << c.name; }

class LineUnusable : public ::testing::Test, public ::testing::WithParamInterface<unusable_case> {
protected:
    door_site site;
    pty_process p;
    void TearDown() override {
        print_trace(p, "the terminal saw");
        pty_kill(p);
    }
};

TEST_P(LineUnusable, SlowIsAStartUpErrorSaidOnStandardError) {
    const unusable_case& c = GetParam();
    site.write();
    spawn_options o;
    o.program = "/bin/sh";
    o.args = {"-c", std::string("LINTEL_COM1=\"") + c.setting + "\" exec \"$RZDOOR\" RZ.CNF 'C:\\PCB' " + c.local +
                        " " + c.redirect + " </dev/null >/dev/null 2>stderr.txt"};
    o.env = {"LINTEL_DRIVE_C=" + site.root(), "RZDOOR=" + std::string(RZ_BIN_DIR) + "/rzdoor", "LINTEL_CONSOLE=none"};
    o.cwd = site.work();
    ASSERT_TRUE(pty_spawn(p, o));
    EXPECT_EQ(pty_wait_exit(p, 30000), 99);
    std::string err = read_file(site.work() + "/stderr.txt");
    EXPECT_NE(err.find(std::string(c.said) + "\n"), std::string::npos) << err;
    EXPECT_EQ(site.caller_log().find("Carrier Lost"), std::string::npos) << site.caller_log();
}

INSTANTIATE_TEST_SUITE_P(
    Line, LineUnusable,
    ::testing::Values(
        unusable_case{"ClosedDescriptor", "fd:9", "9<&-", "", "rzdoor[1]: Error: LINTEL_COM1: descriptor 9 is not open"},
        unusable_case{"RegularFileDescriptor", "fd:9", "9<>RZ.CNF", "",
                      "rzdoor[1]: Error: LINTEL_COM1: descriptor 9 is no terminal or socket"},
        unusable_case{"LocalRunWithoutConsole", "stdio", "", "LOCAL",
                      "rzdoor[1]: Error: Local run without a console: LINTEL_CONSOLE is none, or standard input and "
                      "output are no terminal"}),
    [](const ::testing::TestParamInfo<unusable_case>& info) { return std::string(info.param.name); });

}  // namespace
