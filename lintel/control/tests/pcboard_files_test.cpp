// PCBoard's files as the door reads them: PCBOARD.DAT's lines, the expired security level,
// and the date and download helpers over the PCBOARD.SYS and USERS fields.
#include <gtest/gtest.h>

#include <cmath>

#include "lintel/control/tests/control_test_setup.h"
#include "lintel/support/byte_fields.h"
#include "lintel/support/heap_text.h"
#include "lintel/support/pcboard_files.h"

using namespace control_test;
using namespace pcboard_fixture;

namespace {

// A whole number as an 8-byte Microsoft BASIC double.
void to_mbf_double(double value, uint8_t out[8]) {
    std::memset(out, 0, 8);
    if (value == 0) return;
    int exponent = 0;
    double mantissa = std::frexp(value, &exponent);  // 0.5 <= mantissa < 1
    uint64_t bits = uint64_t(std::ldexp(mantissa, 56));  // hidden bit at bit 55
    bits &= ~(uint64_t(1) << 55);                         // sign 0 takes its place
    for (int i = 0; i < 7; i++) out[i] = uint8_t(bits >> (8 * i));
    out[7] = uint8_t(exponent + 128);
}

struct PcboardFilesTest : ::testing::Test {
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

TEST_F(PcboardFilesTest, PcboardDatLines) {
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

TEST_F(PcboardFilesTest, ComPortOfLine52) {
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

TEST_F(PcboardFilesTest, VersionLine) {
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
TEST_F(PcboardFilesTest, ShortPcboardDatReadsCtrlZ) {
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

TEST_F(PcboardFilesTest, SecurityLevelAfterExpiration) {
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

TEST_F(PcboardFilesTest, DateHelpers) {
    EXPECT_EQ(today_yymmdd().view(), "261222");
    EXPECT_EQ(yymmdd_to_mmddyy("910417").view(), "04-17-91");
    EXPECT_EQ(yymmdd_to_mmddyy("000000").view(), "00-00-00");
    uint8_t field[8];
    std::memset(field, 'x', sizeof field);
    fixed_field(field, "ABCDEFG", 5);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(field), 8), "ABCDExxx");
    fixed_field(field, "AB", 5);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(field), 8), "AB   xxx");
}

TEST_F(PcboardFilesTest, DownloadKilobytesLeft) {
    struct download_case {
        int allowance;
        int extra;
        double bytes_today;
        uint16_t left;
    };
    const download_case cases[] = {
        {100, 0, 0, 100},        {100, 0, 51200, 50},        {100, 20, 51200, 70},
        {100, 0, 200000, 0},     {32767, 0, 999999, 32767},  {32767, 40000, 0, 65535},
        {100, 0, 1023, 99},
    };
    int number = 0;
    for (const download_case& c : cases) {
        SCOPED_TRACE(++number);
        put_u16(caller.pcboard_sys, 63, uint16_t(c.allowance));
        put_u16(caller.user_record, 396, uint16_t(c.extra));
        to_mbf_double(c.bytes_today, caller.user_record + 115);
        EXPECT_EQ(download_k_left(), c.left);
    }
    uint8_t mbf[8];
    to_mbf_double(1024.0 * 12345, mbf);
    EXPECT_EQ(mbf_bytes_k_text(mbf).view(), "12345k");
    to_mbf_double(0, mbf);
    EXPECT_EQ(mbf_bytes_k_text(mbf).view(), "0k");
    caller.user_record[98] = 'Y';
    EXPECT_TRUE(expert_mode());
    caller.user_record[98] = 'N';
    EXPECT_FALSE(expert_mode());
}

}  // namespace
