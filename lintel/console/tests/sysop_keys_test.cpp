// Each sysop key's effect on the PCBOARD.SYS image, the USERS record, the end of the call,
// the time accounts, the type-ahead and the layout drawn afterwards.
#include <gtest/gtest.h>

#include "lintel/console/tests/console_test_setup.h"
#include "tests/support/pcboard_sys_offsets.h"

using namespace console_test;

namespace {

std::string sys_field(int offset, int width) { return std::string(get_chars(caller.pcboard_sys, offset, width)); }

struct switch_case {
    uint8_t scan_code;
    int offset;
};

TEST(SysopKeys, FunctionKeysToggleTheSwitches) {
    const switch_case cases[] = {
        {scan_f3, sys_printer_switch},
        {scan_f4, sys_page_bell},
        {scan_f7, sys_caller_alarm},
        {scan_f9, sys_display_switch},
    };
    for (const switch_case& c : cases) {
        start_console_call();
        std::string before = sys_field(c.offset, 2);
        std::string other = before == "-1" ? " 0" : "-1";
        sysop_key_scan(c.scan_code);
        EXPECT_EQ(sys_field(c.offset, 2), other) << int(c.scan_code);
        sysop_key_scan(c.scan_code);
        EXPECT_EQ(sys_field(c.offset, 2), before) << int(c.scan_code);
        EXPECT_FALSE(caller.end_of_call);
    }
}

TEST(SysopKeys, LockOutEndsARemoteCallButNotALocalOne) {
    start_console_call();
    caller.local_login = true;
    caller.user_record[user_security_level] = 20;
    sysop_key_scan(scan_f2);
    EXPECT_EQ(caller.user_record[user_security_level], 20);
    EXPECT_FALSE(caller.end_of_call);

    start_console_call();
    caller.user_record[user_security_level] = 20;
    sysop_key_scan(scan_f2);
    EXPECT_EQ(caller.user_record[user_security_level], 0);
    EXPECT_TRUE(caller.end_of_call);
    EXPECT_NE(sent().find("Automatic Lock-Out completed!"), std::string::npos);
}

TEST(SysopKeys, DisconnectEndsEvenALocalCallWithoutShowingTheLogLine) {
    start_console_call();
    caller.local_login = true;
    sysop_key_scan(scan_f8);
    EXPECT_TRUE(caller.end_of_call);
    for (int r = 1; r <= 23; r++) EXPECT_EQ(row(r).find("Automatic Disconnect"), std::string::npos) << r;
}

TEST(SysopKeys, SysopFlagLetters) {
    struct flag_case {
        std::vector<uint8_t> keys;
        char flag;
    } cases[] = {
        {{scan_alt_n, scan_alt_x}, 'X'},
        {{scan_alt_x, scan_alt_x}, ' '},
        {{scan_alt_n}, 'N'},
        {{scan_alt_x, scan_alt_n, scan_alt_n}, ' '},
    };
    for (const flag_case& c : cases) {
        start_console_call();
        for (uint8_t key : c.keys) sysop_key_scan(key);
        EXPECT_EQ(char(caller.pcboard_sys[sys_sysop_flag]), c.flag) << c.keys.size();
    }
}

TEST(SysopKeys, ArrowsChangeTheTimeLeft) {
    struct time_case {
        int allowed;
        uint8_t key;
        int left_after;
    } cases[] = {
        {30, scan_up, 35},
        {5, scan_down, 0},   // exactly 5 left: 5 taken
        {4, scan_down, 3},   // 4 left: 1 taken
        {60, scan_down, 55},
    };
    for (const time_case& c : cases) {
        start_console_call();
        put_u16(caller.pcboard_sys, test_sys::time_allowed, uint16_t(c.allowed));
        sysop_key_scan(c.key);
        EXPECT_EQ(minutes_left(), c.left_after) << c.allowed << " minutes, key " << int(c.key);
    }
}

TEST(SysopKeys, LayoutKeysAndUnknownKeys) {
    struct layout_case {
        uint8_t key;
        uint8_t layout;
    } cases[] = {
        {scan_home, status_help},
        {scan_page_up, status_conferences},
        {scan_page_down, status_caller_details},
        {scan_left, status_normal},
        {0x3B, status_normal},  // F1 has no action
    };
    for (const layout_case& c : cases) {
        start_console_call();
        status_mode = 9;
        caller.input_error_count = 3;
        sysop_key_scan(c.key);
        EXPECT_EQ(status_mode, c.layout) << int(c.key);
        EXPECT_EQ(caller.input_error_count, 0);
    }
}

TEST(SysopKeys, PrinterEchoSwitchesGraphicsOff) {
    start_console_call();
    caller.graphics = true;
    caller.pcboard_sys[sys_graphics_mode] = 'Y';
    sysop_key_scan(scan_alt_p);
    EXPECT_TRUE(caller.printer_echo);
    EXPECT_FALSE(caller.graphics);
    EXPECT_EQ(caller.pcboard_sys[sys_graphics_mode], 'N');
    sysop_key_scan(scan_alt_p);
    EXPECT_FALSE(caller.printer_echo);
    EXPECT_FALSE(caller.graphics);
}

TEST(SysopKeys, ShiftedFunctionKeyTypesTheSysopMacro) {
    start_console_call();
    savestr(caller.system_settings.sysop_macros[2], "G");
    savestr(caller.system_settings.sysop_macros[0], "first");
    sysop_key_scan(0x56);  // Shift-F3
    EXPECT_EQ(type_ahead.view(), "G\r");
    cstr<255> line;
    read_line(line, 20);
    EXPECT_EQ(line.view(), "G");
    sysop_key_scan(scan_shift_f1);
    EXPECT_EQ(type_ahead.view(), "first\r");
    sysop_key_scan(scan_shift_f10);  // an empty macro still gives Enter
    EXPECT_EQ(type_ahead.view(), "\r");
}

TEST(SysopKeys, ExtendedKeyFromTheKeyboardReachesTheDispatcher) {
    start_console_call();
    sysop_types(std::string("\0\x31", 2));  // Alt-N while the door waits for a key
    EXPECT_EQ(get_key(), key_sysop_handled);
    EXPECT_EQ(caller.pcboard_sys[sys_sysop_flag], 'N');
}

TEST(SysopKeys, DebugLogKeyOpensAndCloses) {
    scratch_dir dir;
    start_console_call();
    caller.debug_log_name = "DEBUG.LOG";
    sysop_key_scan(scan_alt_f);
    EXPECT_TRUE(caller.debug_log_open);
    EXPECT_EQ(row(25).substr(0, 6), "  ()F ");
    sysop_key_scan(scan_alt_f);
    EXPECT_FALSE(caller.debug_log_open);

    caller.debug_log_name = "NO_SUCH_DIR/DEBUG.LOG";  // cannot be opened: stays closed
    sysop_key_scan(scan_alt_f);
    EXPECT_FALSE(caller.debug_log_open);
}

TEST(SysopKeys, MemoryLineOnTheLocalScreenOnly) {
    start_console_call();
    host_env_set_max_free_block(123456);
    sysop_key_scan(scan_alt_b);
    EXPECT_EQ(row(1).substr(0, 8), "[A123456");
    EXPECT_NE(row(1).find("/B0/R0/T0/L0]"), std::string::npos);
    EXPECT_EQ(sent(), "");
    EXPECT_EQ(local_where_y(), 2);
}

}  // namespace
