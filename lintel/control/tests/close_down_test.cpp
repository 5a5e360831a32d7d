// Close-down: the files PCBoard gets back after a normal return, a dropped call and a
// local run, byte for byte; the caller-log lines; EVENT.SYS, ENDPCB; the exit codes.
#include <gtest/gtest.h>

#include "lintel/control/close_down.h"
#include "lintel/control/tests/control_test_setup.h"
#include "lintel/support/byte_fields.h"

using namespace control_test;
using namespace pcboard_fixture;

namespace {

const std::string stars(62, '*');

std::string log_line_of(const std::string& text) {
    std::string line = text;
    line.resize(62, ' ');
    return line + "\r\n";
}

struct CloseDownTest : ::testing::Test {
    system_directory dir;
    caller_fields sys;
    user_fields user;
    std::map<int, std::string> dat = default_dat_lines();
    std::vector<uint8_t> sys_before, users_before;

    void SetUp() override { reset_kit(dir, test_day_at(21, 5)); }
    void TearDown() override { std::filesystem::current_path(dir.root.parent_path()); }

    // Writes the fixture and starts the door as PCBoard would, at the given time.
    void start(const std::vector<std::string>& params, const host_date_time& now = test_day_at(21, 5)) {
        dir.write_all(sys, user, dat);
        write_file(dir.work / "RZ.CNF", std::string("BIOS\r\n"));
        sys_before = dir.file("PCBOARD.SYS");
        users_before = dir.file("USERS");
        reset_kit(dir, now);
        command_line_args args(params);
        start_kit(args);
        door_startup();
    }
    void close_expecting_exit(int code) {
        EXPECT_EXIT(close_door(false), ::testing::ExitedWithCode(code), "");
    }
    std::string caller_log(const char* name = "CALLER") const { return read_text(dir.pcb / name); }
};

TEST_F(CloseDownTest, NormalReturnGivesPcboardItsBytesBack) {
    struct size_case {
        int size;
        int extra;
        size_t written;
    };
    const size_case cases[] = {{128, 0, 128}, {144, 0, 144}, {144, 1000, 1144}, {144, 1056, 1144}};
    for (const size_case& c : cases) {
        SCOPED_TRACE(c.size + c.extra);
        sys.size = c.size;
        sys.extra_bytes = c.extra;
        start({"RZ.CNF", "C:\\PCB"});
        caller.user_record[392] &= uint8_t(~4);  // as the game clears its flag bit
        close_expecting_exit(0);

        std::vector<uint8_t> expected(sys_before.begin(), sys_before.begin() + long(c.written));
        // What the run changed: the minutes left, and the conference word (if it was read).
        expected[109] = caller.pcboard_sys[109];
        expected[110] = caller.pcboard_sys[110];
        if (c.size == 144) {
            expected[142] = 3;  // USERS offset 192
            expected[143] = 0;
        }
        EXPECT_EQ(dir.file("PCBOARD.SYS"), expected);
        if (c.size == 128) {
            EXPECT_EQ(caller.pcboard_sys[128], 0);
            EXPECT_EQ(caller.pcboard_sys[143], 0);
        }

        std::vector<uint8_t> users = users_before;
        users[400 + 392] &= uint8_t(~4);
        EXPECT_EQ(dir.file("USERS"), users);
        EXPECT_FALSE(dir.exists("CALLER"));
    }
}

// A read failure on the bytes after the image: the file's tail is kept as it is, not cut.
TEST_F(CloseDownTest, UnreadableTailOfPcboardSysIsLeftInPlace) {
    sys.extra_bytes = 300;
    dir.write_all(sys, user, dat);
    write_file(dir.work / "RZ.CNF", std::string("BIOS\r\n"));
    sys_before = dir.file("PCBOARD.SYS");
    command_line_args args({"RZ.CNF", "C:\\PCB"});
    start_kit(args);
    host_files_fail(host_call_read, 2, 5, false);  // the read after the 144 bytes
    door_startup();
    EXPECT_EQ(caller.pcboard_sys_count, 144);
    EXPECT_EQ(caller.pcboard_sys_extra_count, -1);
    close_expecting_exit(0);

    std::vector<uint8_t> expected = sys_before;
    expected[109] = caller.pcboard_sys[109];
    expected[110] = caller.pcboard_sys[110];
    expected[142] = 3;
    expected[143] = 0;
    EXPECT_EQ(dir.file("PCBOARD.SYS"), expected);
}

// The dropped call: logged off by the door, the caller's part of PCBOARD.SYS blanked.
TEST_F(CloseDownTest, DroppedCallLogsOffAndBlanksTheCallersPart) {
    user.minutes_today = 30;
    sys.credit_minutes = 4;
    start({"RZ.CNF", "C:\\PCB"});
    caller.end_of_call = true;
    close_expecting_exit(0);

    std::vector<uint8_t> expected = sys_before;
    for (int i = 9; i <= 127; i++) expected[size_t(i)] = ' ';
    expected[142] = 3;
    expected[143] = 0;
    EXPECT_EQ(dir.file("PCBOARD.SYS"), expected);

    std::vector<uint8_t> users = users_before;
    put_chars(users.data() + 400, 87, 6, "261222");
    put_chars(users.data() + 400, 93, 5, "20:40");
    put_u16(users.data() + 400, 183, 26 - 4);  // a new day: this call's minutes less the credit
    EXPECT_EQ(dir.file("USERS"), users);

    EXPECT_EQ(caller_log(), log_line_of("      Minutes Used: 26") +
                                log_line_of("12-22-26 (21:05)  JOHN SMITH Off Abnormally") +
                                log_line_of(stars));
    EXPECT_FALSE(dir.exists("ENDPCB"));
}

// Variations of the dropped call: what reaches the caller log, PCBOARD.SYS and the
// system directory.
TEST_F(CloseDownTest, DroppedCallVariants) {
    struct dropped_case {
        const char* name;
        std::vector<std::string> params;
        host_date_time now;
        int logon_minute;
        const char* logon_time;
        char sysop_flag;
        bool exit_after_caller;
        bool network;
        int minutes_today_before;
        const char* last_date_before;
        std::string expected_log;
        char expected_flag;
        bool endpcb;
        int expected_minutes_today;
        int16_t credit = 0;
    };
    const dropped_case cases[] = {
        {"automatic ending in mode G", {"RZ.CNF", "C:\\PCB", "G"}, test_day_at(21, 5), 1240, "20:40", ' ',
         false, false, 30, "910416",
         log_line_of("      Minutes Used: 26") +
             log_line_of("12-22-26 (21:05)  JOHN SMITH Off Automatically") + log_line_of(stars),
         ' ', false, 26},
        {"network node in the Off line", {"RZ.CNF", "C:\\PCB"}, test_day_at(21, 5), 1240, "20:40", ' ', false,
         true, 30, "261222",
         log_line_of("      Minutes Used: 26") +
             log_line_of("12-22-26 (21:05) (1) JOHN SMITH Off Abnormally") + log_line_of(stars),
         ' ', false, 56},
        {"sysop flag X makes ENDPCB", {"RZ.CNF", "C:\\PCB"}, test_day_at(21, 5), 1240, "20:40", 'X', false,
         false, 30, "910416",
         log_line_of("      Minutes Used: 26") +
             log_line_of("12-22-26 (21:05)  JOHN SMITH Off Abnormally") + log_line_of(stars),
         'X', true, 26},
        {"exit after caller sets X without ENDPCB", {"RZ.CNF", "C:\\PCB"}, test_day_at(21, 5), 1240, "20:40",
         ' ', true, false, 30, "910416",
         log_line_of("      Minutes Used: 26") +
             log_line_of("12-22-26 (21:05)  JOHN SMITH Off Abnormally") + log_line_of(stars),
         'X', false, 26},
        {"call across midnight", {"RZ.CNF", "C:\\PCB"}, moment(2026, 12, 23, 0, 10), 1430, "23:50", ' ', false,
         false, 50, "261222",
         log_line_of("      Minutes Used: 21") +
             log_line_of("12-23-26 (00:10)  JOHN SMITH Off Abnormally") + log_line_of(stars),
         ' ', false, 11},
        {"credit beyond the minutes used", {"RZ.CNF", "C:\\PCB"}, test_day_at(21, 5), 1240, "20:40", ' ', false,
         false, 0, "910416",
         log_line_of("      Minutes Used: 26") +
             log_line_of("12-22-26 (21:05)  JOHN SMITH Off Abnormally") + log_line_of(stars),
         ' ', false, 0, 40},
    };
    for (const dropped_case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_kit(dir, c.now);
        std::filesystem::remove(dir.pcb / "CALLER");
        std::filesystem::remove(dir.pcb / "CALLER1");
        std::filesystem::remove(dir.pcb / "ENDPCB");
        sys.logon_minute = int16_t(c.logon_minute);
        sys.logon_time = c.logon_time;
        sys.sysop_flag = c.sysop_flag;
        sys.credit_minutes = c.credit;
        user.minutes_today = c.minutes_today_before;
        user.last_date_on = c.last_date_before;
        dat = default_dat_lines();
        dat[78] = c.exit_after_caller ? "-1" : " 0";
        dat[90] = c.network ? "-1" : " 0";
        start(c.params, c.now);
        caller.end_of_call = true;
        close_expecting_exit(0);

        // On a network the node name is part of the caller log's name.
        EXPECT_EQ(caller_log(c.network ? "CALLER1" : "CALLER"), c.expected_log);
        std::vector<uint8_t> sys_after = dir.file("PCBOARD.SYS");
        ASSERT_EQ(sys_after.size(), 144u);
        EXPECT_EQ(sys_after[8], uint8_t(c.expected_flag));
        EXPECT_EQ(dir.exists("ENDPCB"), c.endpcb);
        std::vector<uint8_t> users = dir.file("USERS");
        EXPECT_EQ(get_u16(users.data() + 400, 183), c.expected_minutes_today);
        EXPECT_EQ(get_chars(users.data() + 400, 93, 5), c.logon_time);
    }
}

// A name that spells codes and macros is written once, as data, into a whole Off line: its
// macros are not expanded again and every @ or $ that would open a code has a stand-in.
TEST_F(CloseDownTest, HostileNamesInTheOffLineAreData) {
    const struct {
        const char* name;
        const char* logged;
    } cases[] = {
        {"@X8F@CLS@@BEEP@ EVIL", "\xe0" "X8F\xe0" "CLS@\xe0" "BEEP@ EVIL"},
        {"@WAIT@@WAIT@", "\xe0" "WAIT@\xe0" "WAIT@"},
        {"$NONSTOP$", "SNONSTOP$"},
        {"$NAME$ $NAME$ LOOP", "SNAME$ SNAME$ LOOP"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(dir.pcb / "CALLER");
        start({"RZ.CNF", "C:\\PCB"});
        caller.user_name = c.name;
        caller.end_of_call = true;
        close_expecting_exit(0);
        EXPECT_EQ(caller_log(), log_line_of("      Minutes Used: 26") +
                                    log_line_of(std::string("12-22-26 (21:05)  ") + c.logged + " Off Abnormally") +
                                    log_line_of(stars));
    }
}

// When the event time has come the door runs it: EVENT.SYS becomes EVENT.BAT.
TEST_F(CloseDownTest, DroppedCallAtEventTimeMovesEventSys) {
    dat[112] = "-1";
    dat[113] = "21:05";
    dat[114] = "0";
    write_file(dir.pcb / "EVENT.SYS", std::string("PCBPACK\r\n"));
    start({"RZ.CNF", "C:\\PCB"});
    caller.end_of_call = true;
    close_expecting_exit(0);

    EXPECT_FALSE(dir.exists("EVENT.SYS"));
    EXPECT_EQ(read_text(dir.pcb / "EVENT.BAT"), "PCBPACK\r\n");
    EXPECT_EQ(caller_log(), log_line_of("      Minutes Used: 26") +
                                log_line_of("12-22-26 (21:05)  JOHN SMITH Off Abnormally") +
                                log_line_of(stars) + log_line_of("      Scheduled Event ran at 21:05") +
                                log_line_of(stars));
}

TEST_F(CloseDownTest, EventNotYetDueLeavesEventSys) {
    dat[112] = "-1";
    dat[113] = "22:00";
    dat[114] = "5";
    write_file(dir.pcb / "EVENT.SYS", std::string("PCBPACK\r\n"));
    start({"RZ.CNF", "C:\\PCB"});
    caller.end_of_call = true;
    close_expecting_exit(0);
    EXPECT_TRUE(dir.exists("EVENT.SYS"));
    EXPECT_FALSE(dir.exists("EVENT.BAT"));
}

// A call that ended (time limit, keyboard time-out, dropped line) still gets the log-off
// file; typed-ahead commands beginning with Q skip it. The log lines are written either way.
// The debug log keeps a copy of what was shown.
TEST_F(CloseDownTest, LogOffFileShownUnlessTheCommandLineBeginsWithQ) {
    const struct {
        const char* command;
        bool shown;
    } cases[] = {{"", true}, {"G", true}, {"Q", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        reset_kit(dir, test_day_at(21, 5));
        std::filesystem::remove(dir.pcb / "CALLER");
        std::filesystem::remove(dir.work / "CAPTURE.TXT");
        write_file(dir.pcb / "LOGOFF", std::string("THANKS FOR CALLING\r\n"));
        host_env_override("CAPFILE", "CAPTURE.TXT");
        dir.write_all(sys, user, dat);
        write_file(dir.work / "RZ.CNF", std::string("BIOS\r\n"));
        host_env_override("LNTDEBUG", "ON");
        command_line_args args({"RZ.CNF", "C:\\PCB"});
        start_kit(args);
        door_startup();
        ASSERT_TRUE(caller.debug_log_open);
        caller.end_of_call = true;
        command_line = c.command;
        close_expecting_exit(0);
        std::string shown = read_text(dir.work / "CAPTURE.TXT");
        EXPECT_EQ(shown.find("THANKS FOR CALLING") != std::string::npos, c.shown);
        EXPECT_NE(shown.find("Minutes Used: 26"), std::string::npos);
        EXPECT_EQ(caller_log().substr(0, 64), log_line_of("      Minutes Used: 26"));
    }
}

// A local run: no log-off, PCBOARD.SYS never touched, USERS record 1 written back.
TEST_F(CloseDownTest, LocalRunWritesOnlyUsersRecordOne) {
    start({"RZ.CNF", "C:\\PCB", "LOCAL"});
    caller.end_of_call = true;  // a keyboard time-out at the console
    caller.user_record[392] ^= 4;
    close_expecting_exit(0);

    EXPECT_EQ(dir.file("PCBOARD.SYS"), sys_before);
    std::vector<uint8_t> users = users_before;
    users[392] ^= 4;
    EXPECT_EQ(dir.file("USERS"), users);
    EXPECT_FALSE(dir.exists("CALLER"));
}

// A write that fails at close-down, or a disk that fills up during it, leaves PCBoard the old
// PCBOARD.SYS whole, and the door ends with the write failure reported.
TEST_F(CloseDownTest, FailedPcboardSysWriteKeepsTheOldFile) {
    struct failure_case {
        const char* what;
        bool disk_full;
        const char* reported;
    } cases[] = {{"write error", false, "Error: WRITE FAILURE, FN=C:\\PCB\\PCBOARD.SYS AX=65,535 CX=144"},
                 {"disk full", true, nullptr}};  // the full disk takes no error log either
    for (const failure_case& c : cases) {
        SCOPED_TRACE(c.what);
        start({"RZ.CNF", "C:\\PCB"});
        std::filesystem::remove(dir.work / "$door.err");
        EXPECT_EXIT(
            {
                // USERS is written first, then PCBOARD.SYS.
                if (c.disk_full) host_files_limit_writes(user_record_size + 100);
                else host_files_fail(host_call_write, 2, dos_access_denied, false);
                close_door(false);
            },
            ::testing::ExitedWithCode(99), "");
        EXPECT_EQ(dir.file("PCBOARD.SYS"), sys_before);
        EXPECT_FALSE(dir.exists("PCBOARD.SYS.tmp"));
        if (!c.reported) continue;
        std::string log = read_text(dir.work / "$door.err");
        EXPECT_NE(log.find(c.reported), std::string::npos) << log;
    }
}

TEST_F(CloseDownTest, PcboardSysThatCannotBeCreatedEndsWith112) {
    start({"RZ.CNF", "C:\\PCB"});
    std::filesystem::remove(dir.work / "$door.err");
    EXPECT_EXIT(
        {
            host_files_fail(host_call_create, 1, 5, false);
            close_door(false);
        },
        ::testing::ExitedWithCode(99), "");
    std::string log = read_text(dir.work / "$door.err");
    EXPECT_NE(log.find("] Can't open: C:\\PCB\\PCBOARD.SYS\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("[112]"), std::string::npos) << log;
}

}  // namespace
