// Start-up: the command line, the caller record filled from PCBoard's files or local
// defaults, the serial method, the debug log, and the start-up failures with exit 99.
#include <gtest/gtest.h>

#include <cctype>

#include "lintel/control/tests/control_test_setup.h"
#include "lintel/support/byte_fields.h"
#include "lintel/support/heap_text.h"
#include "lintel/support/pcboard_files.h"
#include "lintel/terminal/colors.h"
#include "platform/fakes/fake_line.h"
#include "platform/host_console.h"

using namespace control_test;
using namespace pcboard_fixture;

namespace {

struct StartupTest : ::testing::Test {
    system_directory dir;
    void SetUp() override {
        reset_kit(dir, test_day_at(21, 5));
        write_file(dir.work / "RZ.CNF", std::string("INTERRUPT\r\nline 2\r\n"));
    }
    void TearDown() override { std::filesystem::current_path(dir.root.parent_path()); }
};

TEST_F(StartupTest, RemoteCallerFillsTheCallerRecord) {
    dir.write_all();
    command_line_args args({"RZ.CNF", "C:\\PCB"});
    start_kit(args);
    door_startup();

    EXPECT_FALSE(caller.local_mode);
    EXPECT_EQ(caller.run_mode, '-');
    EXPECT_FALSE(caller.local_login);
    EXPECT_FALSE(caller.bios_method);  // RZ.CNF line 1 INTERRUPT
    EXPECT_EQ(caller.user_name.view(), "JOHN SMITH");
    EXPECT_EQ(caller.first_name.view(), "JOHN");
    EXPECT_EQ(caller.baud_text.view(), "14400");
    EXPECT_TRUE(caller.graphics);
    EXPECT_FALSE(caller.seven_bit);
    EXPECT_EQ(caller.security_level, 20);
    EXPECT_EQ(caller.com_port, 1);
    EXPECT_EQ(caller.program_name.view(), "Lintel");
    EXPECT_EQ(caller.pcboard_sys_path.view(), "C:\\PCB\\PCBOARD.SYS");
    EXPECT_EQ(caller.door_bat_path.view(), "C:\\PCB\\$DOOR.BAT");
    EXPECT_EQ(caller.comspec_path.view(), "C:\\COMMAND.COM");
    EXPECT_EQ(heap_view(caller.system_settings.sysop_name), "SYSOP BOB");
    EXPECT_EQ(heap_view(caller.system_settings.caller_log_path), "C:\\PCB\\CALLER");
    EXPECT_EQ(heap_view(caller.system_settings.board_name), "THE TEST BOARD");
    EXPECT_EQ(caller.system_settings.keyboard_timeout, 3);
    EXPECT_EQ(caller.system_settings.chat_poll_seconds, 15);
    EXPECT_EQ(caller.system_settings.event_time.view(), "04:00");
    EXPECT_TRUE(caller.system_settings.pcboard_14_5);
    EXPECT_EQ(caller.default_color.view(), "0;1;37");
    EXPECT_EQ(color_table[0].view(), "0;1;37");
    EXPECT_EQ(caller.scratch_name.view(), "2.ZIP");
    EXPECT_EQ(caller.mail_name.view(), "2.ZIP");
    EXPECT_EQ(caller.door_res_name.view(), "\\$DOOR.RES");
    EXPECT_EQ(caller.debug_log_name.view(), "DEBUG.OUT");
    EXPECT_FALSE(caller.start_dir.empty());
    EXPECT_EQ(caller.home_dir.view(), caller.start_dir.view());
    EXPECT_EQ(caller.pcboard_sys_count, 144);
    EXPECT_EQ(caller.user_record[0], 'U');
    EXPECT_FALSE(caller.end_of_call);
    EXPECT_EQ(screen_text().find("Warning"), std::string::npos);
}

TEST_F(StartupTest, LocalRunUsesLocalDefaultsAndUsersRecordOne) {
    auto dat = default_dat_lines();
    dat[5] = "-1";  // graphics at the console
    dir.write_all({}, {}, dat);
    std::filesystem::remove(dir.pcb / "PCBOARD.SYS");  // never read in a local run
    command_line_args args({"RZ.CNF", "C:\\PCB", "LOCAL"});
    start_kit(args);
    door_startup();

    EXPECT_TRUE(caller.local_mode);
    EXPECT_EQ(caller.run_mode, 'K');
    EXPECT_TRUE(caller.local_login);
    EXPECT_EQ(caller.com_port, 0);
    EXPECT_EQ(caller.first_name.view(), "SYSOP");
    EXPECT_EQ(caller.user_name.view(), "");
    EXPECT_EQ(caller.baud_text.view(), "Local");
    EXPECT_TRUE(caller.graphics);
    EXPECT_EQ(caller.pcboard_sys[11], 'Y');
    EXPECT_EQ(get_i16(caller.pcboard_sys, 23), 1);
    EXPECT_EQ(get_i16(caller.pcboard_sys, 61), 120);
    EXPECT_EQ(get_i16(caller.pcboard_sys, 52), 21 * 60 + 5);
    EXPECT_EQ(get_chars(caller.pcboard_sys, 56, 5), "21:05");
    EXPECT_EQ(get_chars(caller.pcboard_sys, 0, 8), "-1    -1");
    EXPECT_EQ(get_chars(caller.pcboard_sys, 13, 10), "19200Local");
    EXPECT_EQ(get_chars(caller.user_record, 0, 6), "USER 1");
}

// The command line as kit_init reads it.
TEST_F(StartupTest, CommandLineParameters) {
    struct param_case {
        std::vector<std::string> params;
        const char* system_dir;
        char run_mode;
        bool no_pause;
        const char* pcboard_sys_path;
    };
    const param_case cases[] = {
        {{"NONE", "C:\\"}, "C:", '-', false, "C:\\PCBOARD.SYS"},
        {{"RZ.CNF", "C:\\PCB\\"}, "C:\\PCB\\", '-', false, "C:\\PCB\\PCBOARD.SYS"},
        {{"RZ.CNF", "c:\\pcb", "NG"}, "c:\\pcb", 'N', true, "C:\\PCB\\PCBOARD.SYS"},
        {{"RZ.CNF", "C:\\PCB", "G"}, "C:\\PCB", 'G', false, "C:\\PCB\\PCBOARD.SYS"},
        {{"RZ.CNF", "C:\\PCB", "local"}, "C:\\PCB", 'l', false, "C:\\PCB\\PCBOARD.SYS"},
        {{"RZ.CNF"}, "", '-', false, "\\PCBOARD.SYS"},
    };
    int number = 0;
    for (const param_case& c : cases) {
        SCOPED_TRACE(++number);
        reset_kit(dir, test_day_at(21, 5));
        command_line_args args(c.params);
        start_kit(args);
        EXPECT_EQ(caller.system_dir.view(), c.system_dir);
        EXPECT_EQ(caller.run_mode, c.run_mode);
        EXPECT_EQ(caller.no_pause_mode, c.no_pause);
        EXPECT_EQ(caller.pcboard_sys_path.view(), c.pcboard_sys_path);
        EXPECT_EQ(caller.kit_version.view(), "3.40 of 04-01-91");
        EXPECT_EQ(get_chars(caller.pcboard_sys, 0, 23), "-1           19200Local");
        EXPECT_EQ(heap_view(caller.system_settings.caller_log_path), "");
    }
}

// Lower-case local is not a local run: the PCBoard caller is loaded with run mode l.
TEST_F(StartupTest, LowerCaseLocalRunsForThePcboardCaller) {
    dir.write_all();
    command_line_args args({"RZ.CNF", "C:\\PCB", "local"});
    start_kit(args);
    door_startup();
    EXPECT_FALSE(caller.local_mode);
    EXPECT_EQ(caller.run_mode, 'l');
    EXPECT_EQ(caller.user_name.view(), "JOHN SMITH");
}

// The serial method from line 1 of the configuration file.
TEST_F(StartupTest, DriverTypeFromConfigurationLineOne) {
    struct driver_case {
        const char* line;
        bool local_login;
        bool bios_method;
    };
    const driver_case cases[] = {
        {"interrupt", false, false}, {"HIGH", false, false}, {"  I", false, true},
        {"BIOS", false, true},       {"", false, true},      {"I", true, true},
    };
    int number = 0;
    for (const driver_case& c : cases) {
        SCOPED_TRACE(++number);
        reset_kit(dir, test_day_at(21, 5));
        write_file(dir.work / "RZ.CNF", std::string(c.line) + "\r\n");
        command_line_args args({"RZ.CNF", "C:\\PCB"});
        start_kit(args);
        caller.local_login = c.local_login;
        read_driver_type();
        EXPECT_EQ(caller.bios_method, c.bios_method);
    }
    // NONE opens no configuration file at all.
    reset_kit(dir, test_day_at(21, 5));
    command_line_args none({"NONE", "C:\\"});
    start_kit(none);
    caller.local_login = false;
    read_driver_type();
    EXPECT_TRUE(caller.bios_method);
    EXPECT_EQ(host_files_calls(host_call_open), 0);
}

TEST_F(StartupTest, DebugLogOpensOnlyForLntdebugOn) {
    dir.write_all();
    host_env_override("LNTDEBUG", "on");
    command_line_args args({"RZ.CNF", "C:\\PCB"});
    start_kit(args);
    door_startup();
    EXPECT_FALSE(caller.debug_log_open);
    EXPECT_FALSE(std::filesystem::exists(dir.work / "DEBUG.OUT"));

    reset_kit(dir, test_day_at(21, 5));
    host_env_override("LNTDEBUG", "ON");
    host_env_override("CAPFILE", "CAPTURE.TXT");
    start_kit(args);
    // The start-up line names what the line found out about the caller's terminal as it is.
    fake_line.terminal = "terminal utf-8, 80x24, xterm-256color";
    door_startup();
    ASSERT_TRUE(caller.debug_log_open);
    close_debug_log();
    EXPECT_FALSE(caller.debug_wanted);
    EXPECT_EQ(read_text(dir.work / "CAPTURE.TXT").substr(0, 73),
              "12-22-26 21:05 (14400) JOHN SMITH terminal utf-8, 80x24, xterm-256color\r\n");
}

TEST_F(StartupTest, NetworkNodeNamesCallerLogAndDebugLog) {
    auto dat = default_dat_lines();
    dat[90] = "-1";
    dat[91] = "2";
    dir.write_all({}, {}, dat);
    command_line_args args({"RZ.CNF", "C:\\PCB"});
    start_kit(args);
    door_startup();
    EXPECT_EQ(heap_view(caller.system_settings.caller_log_path), "C:\\PCB\\CALLER2");
    EXPECT_EQ(caller.debug_log_name.view(), "DEBUG2.OUT");
}

// The codes in the messages come through $5W$, whose thousands separators are the macro
// expander's affair: compare without them.
std::string without_separators(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); i++) {
        bool between_digits = i > 0 && i + 1 < text.size() && std::isdigit(uint8_t(text[i - 1])) &&
                              std::isdigit(uint8_t(text[i + 1]));
        if (!(text[i] == ',' && between_digits)) out += text[i];
    }
    return out;
}

// The start-up failures: each ends the door with exit code 99 and its message in $door.err.
struct failure_case {
    const char* name;
    std::vector<std::string> params;
    void (*prepare)(system_directory& dir);
    const char* message;
};

void blank_record_number(system_directory& dir) {
    caller_fields f;
    dir.write_all(f);
    std::vector<uint8_t> sys = dir.file("PCBOARD.SYS");
    sys[23] = ' ';
    sys[24] = ' ';
    write_file(dir.pcb / "PCBOARD.SYS", sys);
    write_file(dir.pcb / "$DOOR.BAT", std::string("rzdoor\r\n"));
}
void minus_one_record_number(system_directory& dir) {
    blank_record_number(dir);
    std::vector<uint8_t> sys = dir.file("PCBOARD.SYS");
    sys[23] = '-';
    sys[24] = '1';
    write_file(dir.pcb / "PCBOARD.SYS", sys);
}
void blank_name(system_directory& dir) {
    caller_fields f;
    f.full_name = "";
    dir.write_all(f);
}
void no_pcboard_sys(system_directory& dir) {
    dir.write_all();
    std::filesystem::remove(dir.pcb / "PCBOARD.SYS");
}
void no_pcboard_dat(system_directory& dir) {
    dir.write_all();
    std::filesystem::remove(dir.pcb / "PCBOARD.DAT");
}
void no_config(system_directory& dir) {
    dir.write_all();
    std::filesystem::remove(dir.work / "RZ.CNF");
}
void record_beyond_end(system_directory& dir) {
    caller_fields f;
    f.record_number = 5;
    dir.write_all(f);
}
void record_zero(system_directory& dir) {
    caller_fields f;
    f.record_number = 0;
    dir.write_all(f);
}
void no_users(system_directory& dir) {
    dir.write_all();
    std::filesystem::remove(dir.pcb / "USERS");
}
void nothing(system_directory& dir) { dir.write_all(); }

const failure_case failure_cases[] = {
    {"one parameter", {"RZ.CNF"}, nothing, "Error:  Invalid command parameters"},
    {"blank record number", {"RZ.CNF", "C:\\PCB"}, blank_record_number,
     "Error: Not Logged In or Invalid User Number in PCBOARD.SYS! U=8224"},
    {"record number -1", {"RZ.CNF", "C:\\PCB"}, minus_one_record_number,
     "Error: Not Logged In or Invalid User Number in PCBOARD.SYS! U=12589"},
    {"blank name", {"RZ.CNF", "C:\\PCB"}, blank_name,
     "Error: Not Logged In or Invalid User Number in PCBOARD.SYS! U=2"},
    {"no PCBOARD.SYS", {"RZ.CNF", "C:\\PCB"}, no_pcboard_sys,
     "Error: [9990] Can't open: C:\\PCB\\PCBOARD.SYS"},
    {"no PCBOARD.DAT", {"RZ.CNF", "C:\\PCB"}, no_pcboard_dat,
     "Error: [108] Can't open: C:\\PCB\\PCBOARD.DAT"},
    {"no configuration file", {"RZ.CNF", "C:\\PCB"}, no_config,
     "Error: [10000] Can't open: RZ.CNF"},
    {"no USERS", {"RZ.CNF", "C:\\PCB"}, no_users,
     "Error: [9999] Can't open: C:\\PCB\\USERS"},
    {"record beyond the end", {"RZ.CNF", "C:\\PCB"}, record_beyond_end,
     "Error: ATTEMPTED READ BEYOND EOF, FN=C:\\PCB\\USERS N=4 EOF=3"},
    {"record number 0", {"RZ.CNF", "C:\\PCB"}, record_zero,
     "Error: ATTEMPTED READ BEYOND EOF, FN=C:\\PCB\\USERS N=65535 EOF=3"},
};

TEST_F(StartupTest, FailuresEndWithExitCode99AndTheirMessage) {
    for (const failure_case& c : failure_cases) {
        SCOPED_TRACE(c.name);
        reset_kit(dir, test_day_at(21, 5));
        std::filesystem::remove(dir.work / "$door.err");
        write_file(dir.work / "RZ.CNF", std::string("INTERRUPT\r\n"));
        c.prepare(dir);
        EXPECT_EXIT(
            {
                reset_kit(dir, test_day_at(21, 5));
                command_line_args args(c.params);
                start_kit(args);
                door_startup();
            },
            ::testing::ExitedWithCode(99), "");
        std::string log = read_text(dir.work / "$door.err");
        // The not-logged-in number must read as plain digits.
        std::string seen = std::string(c.message).find("U=") != std::string::npos ? log : without_separators(log);
        EXPECT_NE(seen.find(std::string("\r\n ") + c.message + "\r\n"), std::string::npos) << log;
    }
}

// A caller's line the host gave wrongly, and a local run with nobody at a console, end the door
// at start-up with exit 99 and the reason, never as a call whose carrier was lost.
TEST_F(StartupTest, UnusableLineOrLocalRunWithoutConsoleEndsWithExitCode99) {
    struct setup_case {
        const char* name;
        std::vector<std::string> params;
        void (*prepare)();
        const char* message;
    };
    const setup_case cases[] = {
        {"line cannot be used", {"RZ.CNF", "C:\\PCB"},
         [] { fake_line.open_error = "LINTEL_COM1: descriptor 9 is not open"; },
         "Error: LINTEL_COM1: descriptor 9 is not open"},
        {"local run, no console", {"RZ.CNF", "C:\\PCB", "LOCAL"},
         [] {
             host_env_override("LINTEL_CONSOLE", "none");
             host_console.prepare();
         },
         "Error: Local run without a console: LINTEL_CONSOLE is none, or standard input and output are no terminal"},
    };
    for (const setup_case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write_all();
        std::filesystem::remove(dir.work / "$door.err");
        EXPECT_EXIT(
            {
                reset_kit(dir, test_day_at(21, 5));
                command_line_args args(c.params);
                start_kit(args);
                c.prepare();
                door_startup();
            },
            ::testing::ExitedWithCode(99), "");
        std::string log = read_text(dir.work / "$door.err");
        EXPECT_NE(log.find(std::string("\r\n ") + c.message + "\r\n"), std::string::npos) << log;
        std::string calls = dir.exists("CALLER") ? read_text(dir.pcb / "CALLER") : "";
        EXPECT_EQ(calls.find("Carrier Lost"), std::string::npos) << calls;
    }
}

// With a console, or the tests' in-memory one that was never prepared, a local run starts.
TEST_F(StartupTest, LocalRunStartsWithTheInMemoryConsole) {
    dir.write_all();
    command_line_args args({"RZ.CNF", "C:\\PCB", "LOCAL"});
    start_kit(args);
    door_startup();
    EXPECT_FALSE(host_console_unseen());
    EXPECT_FALSE(caller.end_of_call);
}

// PCBoard's own $DOOR.BAT goes when nobody is logged in, except in the silent run modes.
TEST_F(StartupTest, DoorBatDeletedOnlyInModesMinusNAndR) {
    const std::pair<const char*, bool> cases[] = {{"", true}, {"N", true}, {"R", true}, {"G", false}};
    for (auto [mode, deleted] : cases) {
        SCOPED_TRACE(mode);
        reset_kit(dir, test_day_at(21, 5));
        blank_record_number(dir);
        std::vector<std::string> params = {"RZ.CNF", "C:\\PCB"};
        if (*mode) params.push_back(mode);
        EXPECT_EXIT(
            {
                reset_kit(dir, test_day_at(21, 5));
                command_line_args args(params);
                start_kit(args);
                door_startup();
            },
            ::testing::ExitedWithCode(99), "");
        EXPECT_EQ(!dir.exists("$DOOR.BAT"), deleted);
    }
}

}  // namespace
