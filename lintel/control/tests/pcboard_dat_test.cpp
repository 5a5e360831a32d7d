// PCBOARD.DAT as the door reads it at start-up: its lines, a short file, and the expired
// security level the USERS record gets once the line that checks it is read.
#include <gtest/gtest.h>

#include "lintel/control/pcboard_dat.h"
#include "lintel/control/tests/control_test_setup.h"
#include "lintel/support/heap_text.h"
#include "lintel/support/pcboard_files.h"

using namespace control_test;
using namespace pcboard_fixture;

namespace {

struct PcboardDatTest : ::testing::Test {
    system_directory dir;
    void SetUp() override { reset_kit(dir, test_day_at(21, 5)); }
    void TearDown() override { std::filesystem::current_path(dir.root.parent_path()); }

    void read_dat(const std::map<int, std::string>& lines, int count = 150) {
        write_file(dir.pcb / "PCBOARD.DAT", pcboard_dat_text(lines, count));
        command_line_args args({"RZ.CNF", "C:\\PCB"});
        start_kit(args);
        read_pcboard_dat();
    }
};

TEST_F(PcboardDatTest, PcboardDatLines) {
    auto lines = default_dat_lines();
    lines[52] = "COM2   # the modem";
    lines[57] = "-1";
    lines[113] = "  21:00  # nightly";
    lines[110] = "44";
    lines[111] = "5";
    lines[96] = ".ARCHIVE";
    lines[97] = "hello";
    lines[106] = "bye";
    lines[119] = "  2";
    lines[89] = "3 ";  // not a complete number
    read_dat(lines);
    const pcboard_settings& s = caller.system_settings;
    EXPECT_EQ(caller.com_port, 2);
    EXPECT_TRUE(caller.cts_check_off);
    EXPECT_EQ(s.event_time.view(), "21:00");
    EXPECT_EQ(caller.default_color.view(), "5;44");
    EXPECT_EQ(s.archive_ext.view(), ".ARC");
    EXPECT_EQ(heap_view(s.sysop_macros[0]), "hello");
    EXPECT_EQ(heap_view(s.sysop_macros[9]), "bye");
    EXPECT_EQ(s.printer_port, 2);
    EXPECT_EQ(s.keyboard_timeout, 0);
    EXPECT_EQ(heap_view(s.users_path), "C:\\PCB\\USERS");
    EXPECT_EQ(heap_view(s.logoff_file), "C:\\PCB\\LOGOFF");
    EXPECT_EQ(heap_view(s.off_hook_command), "ATH1M0");
    EXPECT_EQ(heap_view(s.node_file_path), "C:\\PCB\\USERNET.DAT");
    EXPECT_EQ(heap_view(s.file_security_path), "C:\\PCB\\FSEC");
    // The console starts in the BBS's default colour.
    EXPECT_EQ(current_screen().attribute & 0x70, 0x10);  // blue background
}

TEST_F(PcboardDatTest, ComPortOfLine52) {
    const std::pair<const char*, int> cases[] = {{"COM1", 1}, {"NONE", 0}, {"COM8", 8}, {"COM", 0}, {"", 0}};
    for (auto [line, port] : cases) {
        SCOPED_TRACE(line);
        reset_kit(dir, test_day_at(21, 5));
        auto lines = default_dat_lines();
        lines[52] = line;
        read_dat(lines);
        EXPECT_EQ(caller.com_port, port);
    }
}

TEST_F(PcboardDatTest, VersionLine) {
    const std::tuple<const char*, bool, bool> cases[] = {
        {"*** PCBoard Version 14.5 data file ***", false, true},
        {"*** PCBoard Version 14.0 data file ***", false, false},
        {"*** PCBoard Version 15.0 data file ***", true, false},
        {"short", true, false},
    };
    for (auto [line, warned, is_14_5] : cases) {
        SCOPED_TRACE(line);
        reset_kit(dir, test_day_at(21, 5));
        auto lines = default_dat_lines();
        lines[1] = line;
        read_dat(lines);
        EXPECT_EQ(screen_text().find("Warning: not tested with this version of PCBoard!") != std::string::npos,
                  warned);
        EXPECT_EQ(caller.system_settings.pcboard_14_5, is_14_5);
    }
}

// Lines past the end of a short file read as Ctrl-Z: numbers 0, flags false.
TEST_F(PcboardDatTest, ShortPcboardDatReadsCtrlZ) {
    auto lines = default_dat_lines();
    lines[90] = "-1";
    read_dat(lines, 89);
    const pcboard_settings& s = caller.system_settings;
    EXPECT_EQ(s.keyboard_timeout, 3);
    EXPECT_FALSE(s.network);
    EXPECT_EQ(heap_view(s.node_name), "\x1a");
    EXPECT_EQ(s.archive_ext.view(), "\x1a");
    EXPECT_FALSE(s.event_active);
    EXPECT_EQ(s.printer_port, 0);
    EXPECT_EQ(heap_view(s.caller_log_path), "C:\\PCB\\CALLER");
}

TEST_F(PcboardDatTest, SecurityLevelAfterExpiration) {
    struct expiry_case {
        const char* expiration;
        bool check;
        int level;
    };
    const expiry_case cases[] = {
        {"000000", true, 20}, {"261221", true, 5}, {"261222", true, 20},
        {"270101", true, 20}, {"      ", true, 5}, {"261221", false, 20},
    };
    for (const expiry_case& c : cases) {
        SCOPED_TRACE(c.expiration + std::string(c.check ? " checked" : ""));
        reset_kit(dir, test_day_at(21, 5));
        user_fields user;
        user.expiration = c.expiration;
        auto lines = default_dat_lines();
        lines[81] = c.check ? "-1" : " 0";
        dir.write_all({}, user, lines);
        command_line_args args({"RZ.CNF", "C:\\PCB"});
        start_kit(args);
        load_pcboard_sys();
        read_pcboard_dat();
        load_user_record();
        EXPECT_EQ(caller.security_level, c.level);
        EXPECT_EQ(caller.user_name.view(), "JOHN SMITH");
    }
}

}  // namespace
