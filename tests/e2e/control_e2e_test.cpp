// Door control seen from outside: the real door's start-up, its limits and its three
// endings, judged by what the caller sees and the PCBoard files and logs it leaves behind.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <signal.h>

#include "tests/e2e/door_site.h"
#include "tests/e2e/e2e_support.h"

namespace {

std::tm local_now() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}
int minute_now() {
    std::tm tm = local_now();
    return tm.tm_hour * 60 + tm.tm_min;
}
std::string hhmm(int minute) {
    minute = ((minute % 1440) + 1440) % 1440;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d", minute / 60, minute % 60);
    return buf;
}
std::string today_yymmdd() {
    std::tm tm = local_now();
    char buf[40];
    std::snprintf(buf, sizeof buf, "%02d%02d%02d", tm.tm_year % 100, tm.tm_mon + 1, tm.tm_mday);
    return buf;
}
std::string line62(std::string s) {
    s.resize(62, ' ');
    return s + "\r\n";
}
// A number as the $5W$ macro shows it: with thousands separators.
std::string with_separators(int n) {
    std::string digits = std::to_string(n), out;
    for (size_t i = 0; i < digits.size(); i++) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}
std::string stars() { return line62(std::string(62, '*')); }

int16_t word_at(const std::vector<uint8_t>& b, size_t at) { return int16_t(b[at] | (b[at + 1] << 8)); }
void put_word(std::vector<uint8_t>& b, size_t at, int v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
void put_text(std::vector<uint8_t>& b, size_t at, const std::string& s) { std::memcpy(b.data() + at, s.data(), s.size()); }

// Names the first differing byte, so that a failure says where the files part.
std::string first_difference(const std::vector<uint8_t>& want, const std::vector<uint8_t>& got) {
    if (want == got) return "";
    size_t n = std::min(want.size(), got.size());
    for (size_t i = 0; i < n; i++)
        if (want[i] != got[i])
            return "offset " + std::to_string(i) + ": want " + std::to_string(want[i]) + ", got " +
                   std::to_string(got[i]);
    return "size: want " + std::to_string(want.size()) + ", got " + std::to_string(got.size());
}

// The door's clock may pass a minute boundary during a run: a check that depends on the
// minute passes when it holds for one of the minutes the run spanned.
bool for_some_minute(int from, int to, const std::function<std::string(int)>& mismatch, std::string& why) {
    if (to < from) to += 1440;
    for (int m = from; m <= to; m++) {
        why = mismatch(m % 1440);
        if (why.empty()) return true;
    }
    return false;
}

class ControlRun : public DoorE2E {
protected:
    int start_minute = 0;

    void SetUp() override {
        start_minute = site.caller.logon_minute;
        // Equal speeds: hang_up waits half a second, not five.
        site.caller.port_speed = "38400";
        site.caller.connect_speed = "38400";
        // Without ANSI the caller meets a prompt at once and sees no colour sequences.
        site.caller.graphics_mode = 'N';
        site.caller.extra_bytes = 40;
    }

    std::vector<uint8_t> sys_before() { return pcboard_fixture::pcboard_sys_bytes(site.caller); }
    std::vector<uint8_t> users_before() {
        return pcboard_fixture::users_file_bytes(3, site.caller.record_number, site.user);
    }
    size_t record_at() const { return size_t(site.caller.record_number - 1) * 400; }

    // Answers the ANSI question with No: the game closes down normally.
    void return_normally(bool prompt_seen = false) {
        if (!prompt_seen) {
            ASSERT_TRUE(pty_wait_for(door, kAnsiQuestion));
        }
        pty_send(door, "n\r");
        ASSERT_TRUE(pty_wait_for(door, kCommentQuestion));
        pty_send(door, "n\r");
        EXPECT_EQ(pty_wait_exit(door), 0);
    }
    // Hangs up at the ANSI question: the door closes down as for a dropped call.
    void drop_the_call() {
        ASSERT_TRUE(pty_wait_for(door, kAnsiQuestion));
        pty_hang_up(door);
        EXPECT_EQ(pty_wait_exit(door, 30000), 0);
    }

    // PCBOARD.SYS after a normal return: as read, with minutes left and the conference word.
    std::vector<uint8_t> sys_after_return(int minutes_left) {
        std::vector<uint8_t> want = sys_before();
        put_word(want, 109, minutes_left);
        if (want.size() >= 144) put_word(want, 142, site.user.last_conference);
        return want;
    }
    // PCBOARD.SYS after a dropped call: the caller's part blanked, the rest as read.
    std::vector<uint8_t> sys_after_drop() {
        std::vector<uint8_t> want = sys_before();
        for (size_t i = 9; i <= 127; i++) want[i] = ' ';
        if (want.size() >= 144) put_word(want, 142, site.user.last_conference);
        return want;
    }
    // USERS after a dropped call at minute `now`: the caller's record carries today's date,
    // the log-on time and the minutes of the call (minus credit); other records untouched.
    std::vector<uint8_t> users_after_drop(int now) {
        std::vector<uint8_t> want = users_before();
        size_t r = record_at();
        want[r + 392] &= uint8_t(~4);
        int minutes_today = site.user.minutes_today;
        if (site.user.last_date_on != today_yymmdd()) minutes_today = 0;
        int logon = site.caller.logon_minute;
        if (now < logon) logon = 0;
        minutes_today += (now - logon + 1) - site.caller.credit_minutes;
        put_text(want, r + 87, today_yymmdd());
        put_text(want, r + 93, site.caller.logon_time);
        put_word(want, r + 183, minutes_today);
        return want;
    }
    std::vector<uint8_t> users_after_return() {
        std::vector<uint8_t> want = users_before();
        want[record_at() + 392] &= uint8_t(~4);
        return want;
    }

    // The caller-log lines of a dropped call at minute `now`, after any reason line.
    std::string off_lines(int now, const std::string& node, const std::string& reason) {
        int call = now - site.caller.logon_minute + 1;
        if (call <= 0) call += 1440;
        std::string net = node.empty() ? "" : "(" + node + ")";
        return line62("      Minutes Used: " + with_separators(call)) +
               line62(today_mmddyy() + " (" + hhmm(now) + ") " + net + " " + site.caller.full_name + " Off " +
                      reason) +
               stars();
    }

    void expect_dropped_call_files(const std::string& log_name, const std::string& reason_line,
                                   const std::string& node, const std::string& off_reason) {
        int end_minute = minute_now();
        std::string why;
        EXPECT_TRUE(for_some_minute(start_minute, end_minute, [&](int m) {
            return first_difference(users_after_drop(m), site.dir.file("USERS"));
        }, why)) << "USERS " << why;
        EXPECT_EQ(first_difference(sys_after_drop(), site.dir.file("PCBOARD.SYS")), "");
        std::string log = read_file(site.pcb() + "/" + log_name);
        EXPECT_TRUE(for_some_minute(start_minute, end_minute, [&](int m) {
            std::string want = (reason_line.empty() ? "" : line62("      " + reason_line)) + off_lines(m, node, off_reason);
            return want == log ? "" : "want:\n" + want;
        }, why)) << why << "got:\n" << log;
    }
};

// A normal return gives PCBoard its files back as read: every byte of PCBOARD.SYS (with the
// bytes after the first 144) but minutes left and the conference word, the USERS record but
// the flag bit the game clears; nothing is logged.
TEST_F(ControlRun, NormalReturnWritesBackPcboardSysAndUsersByteForByte) {
    site.dat[78] = "-1";  // leave to DOS after this caller: only a dropped call sets the flag
    site.write();
    ASSERT_TRUE(site.start_remote(door));
    return_normally();
    std::vector<uint8_t> sys = site.dir.file("PCBOARD.SYS");
    ASSERT_EQ(sys.size(), 144u + 40u);
    int left = word_at(sys, 109);
    EXPECT_TRUE(left == 60 || left == 59) << left;
    EXPECT_EQ(first_difference(sys_after_return(left), sys), "");
    EXPECT_EQ(first_difference(users_after_return(), site.dir.file("USERS")), "");
    EXPECT_FALSE(site.dir.exists("CALLER"));
    EXPECT_FALSE(site.dir.exists("ENDPCB"));
}

// A PCBOARD.SYS shorter than the full record comes back as long as it was; one longer than
// 1144 bytes comes back cut to 1144.
struct sys_length_case {
    const char* name;
    int size;         // 0: the fixture's full record
    int extra_bytes;  // bytes past the record
    size_t returned;
};

class ControlSysLength : public ControlRun, public ::testing::WithParamInterface<sys_length_case> {};

TEST_P(ControlSysLength, ComesBackAsLongAsItWasUpTo1144Bytes) {
    const sys_length_case& c = GetParam();
    if (c.size) site.caller.size = c.size;
    site.caller.extra_bytes = c.extra_bytes;
    site.write();
    ASSERT_TRUE(site.start_remote(door));
    return_normally();
    std::vector<uint8_t> sys = site.dir.file("PCBOARD.SYS");
    ASSERT_EQ(sys.size(), c.returned);
    std::vector<uint8_t> want = sys_after_return(word_at(sys, 109));
    want.resize(c.returned);
    EXPECT_EQ(first_difference(want, sys), "");
}

INSTANTIATE_TEST_SUITE_P(ControlRun, ControlSysLength,
                         ::testing::Values(sys_length_case{"ShortStaysShort", 128, 0, 128},
                                           sys_length_case{"OverlongComesBackCut", 0, 1100, 1144}),
                         [](const ::testing::TestParamInfo<sys_length_case>& info) {
                             return std::string(info.param.name);
                         });

// Dropped calls: how parameter 3 and the network setting shape the caller log, with the
// files checked byte for byte.
struct drop_case {
    const char* name;
    const char* mode;      // parameter 3, "" for none
    bool network;          // node 2: log file CALLER2 and "(2)" in the Off line
    bool carrier_line;     // "Carrier Lost ..." shown and logged
    const char* reason;
    const char* full_name = "JOHN SMITH";
};

class ControlDroppedCall : public ControlRun, public ::testing::WithParamInterface<drop_case> {};

TEST_P(ControlDroppedCall, LogsTheCallerOffAndBlanksPcboardSys) {
    const drop_case& c = GetParam();
    if (c.network) {
        site.dat[90] = "-1";
        site.dat[91] = "2";
    }
    site.caller.credit_minutes = 0;
    site.caller.full_name = c.full_name;
    site.write();
    std::vector<std::string> args = {"RZ.CNF", "C:\\PCB"};
    if (*c.mode) args.push_back(c.mode);
    ASSERT_TRUE(site.start_remote(door, args));
    drop_the_call();
    expect_dropped_call_files(c.network ? "CALLER2" : "CALLER", c.carrier_line ? "Carrier Lost ..." : "",
                              c.network ? "2" : "", c.reason);
    EXPECT_FALSE(site.dir.exists("ENDPCB"));
    EXPECT_FALSE(site.dir.exists("EVENT.BAT"));
}

INSTANTIATE_TEST_SUITE_P(
    ControlRun, ControlDroppedCall,
    ::testing::Values(drop_case{"NoParameter", "", false, true, "Abnormally"},
                      drop_case{"N", "N", false, true, "Abnormally"},
                      drop_case{"NG", "NG", false, true, "Abnormally"},
                      drop_case{"R", "R", false, false, "Abnormally"},
                      drop_case{"GOnNetwork", "G", true, false, "Automatically"},
                      drop_case{"LowerCaseLocal", "local", false, false, "Abnormally"},
                      // 21 + 25 + 18 characters: the Off line is cut to 62.
                      drop_case{"LongNameCut", "G", true, false, "Automatically", "ABCDEFGHIJKLMNOPQRSTUVWXY"}),
    [](const ::testing::TestParamInfo<drop_case>& info) { return std::string(info.param.name); });

// A caller log that cannot be opened, or none configured: the lines are dropped quietly.
class ControlCallerLogMissing : public ControlRun, public ::testing::WithParamInterface<const char*> {};

TEST_P(ControlCallerLogMissing, DroppedCallStillClosesDown) {
    site.dat[30] = GetParam();
    site.write();
    ASSERT_TRUE(site.start_remote(door));
    drop_the_call();
    EXPECT_FALSE(site.dir.exists("CALLER"));
    EXPECT_FALSE(std::filesystem::exists(site.dir.root / "NOPE"));
    EXPECT_EQ(first_difference(sys_after_drop(), site.dir.file("PCBOARD.SYS")), "");
}

INSTANTIATE_TEST_SUITE_P(ControlRun, ControlCallerLogMissing, ::testing::Values("C:\\NOPE\\CALLER", ""),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(*info.param ? "SlowUnopenable" : "NoneConfigured");
                         });

// While the debug log is open, the file layer's reports go into it.
TEST_F(ControlRun, SlowDebugLogReceivesTheFileReportsOfTheCloseDown) {
    site.dat[30] = "C:\\NOPE\\CALLER";
    site.write();
    ASSERT_TRUE(site.start_remote(door, {"RZ.CNF", "C:\\PCB"}, {"LNTDEBUG=ON"}));
    drop_the_call();
    std::string debug = read_file(site.work() + "/DEBUG.OUT");
    EXPECT_NE(debug.find(" DOS error [DIR NOT FOUND] on file [C:\\NOPE\\CALLER] during ["), std::string::npos)
        << debug;
    EXPECT_NE(debug.find("dos_exists(C:\\NOPE\\CALLER)? -> FALSE"), std::string::npos) << debug;
}

// The system directory as PCBoard may write it: with a trailing backslash, in lower case,
// or a drive root (C:\ loses its backslash, and the files are found in C:\).
struct system_dir_case {
    const char* name;
    const char* dir;
};

class ControlSystemDirForms : public ControlRun, public ::testing::WithParamInterface<system_dir_case> {};

TEST_P(ControlSystemDirForms, FindThePcboardFiles) {
    site.write();
    ASSERT_TRUE(site.start_remote(door, {"RZ.CNF", GetParam().dir}));
    return_normally();
    EXPECT_EQ(word_at(site.dir.file("PCBOARD.SYS"), 142), site.user.last_conference);
}

INSTANTIATE_TEST_SUITE_P(ControlRun, ControlSystemDirForms,
                         ::testing::Values(system_dir_case{"TrailingBackslash", "C:\\PCB\\"},
                                           system_dir_case{"LowerCase", "c:\\pcb"}),
                         [](const ::testing::TestParamInfo<system_dir_case>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(ControlRun, DriveRootAsSystemDirectory) {
    site.dat[29] = "C:\\USERS";
    site.dat[30] = "C:\\CALLER";
    site.write();
    for (const char* name : {"PCBOARD.SYS", "PCBOARD.DAT", "USERS"})
        std::filesystem::rename(site.dir.pcb / name, site.dir.root / name);
    ASSERT_TRUE(site.start_remote(door, {"RZ.CNF", "C:\\"}));
    drop_the_call();
    EXPECT_EQ(first_difference(sys_after_drop(), pcboard_fixture::read_file(site.dir.root / "PCBOARD.SYS")), "");
    EXPECT_NE(read_file(site.root() + "/CALLER").find(" JOHN SMITH Off Abnormally"), std::string::npos);
}

// The caller gone by other roads: the hang-up of a caller on standard input and output,
// and the host's hang-up signal; both are dropped calls with the carrier loss logged.
TEST_F(ControlRun, CallerOnStdioHangsUp) {
    site.write();
    ASSERT_TRUE(site.start_stdio(door));
    drop_the_call();
    expect_dropped_call_files("CALLER", "Carrier Lost ...", "", "Abnormally");
}

TEST_F(ControlRun, HangUpSignalIsADroppedCall) {
    site.write();
    ASSERT_TRUE(site.start_remote(door));
    ASSERT_TRUE(pty_wait_for(door, kAnsiQuestion));
    kill(door.pid, SIGHUP);
    EXPECT_EQ(pty_wait_exit(door, 30000), 0);
    expect_dropped_call_files("CALLER", "Carrier Lost ...", "", "Abnormally");
}

// The sysop flag at a dropped call: X makes ENDPCB; PCBOARD.DAT line 78 sets X for PCBoard.
struct sysop_flag_case {
    const char* name;
    char flag_before;
    const char* line78;
    bool endpcb;
    char flag_after;
};

class ControlSysopFlag : public ControlRun, public ::testing::WithParamInterface<sysop_flag_case> {};

TEST_P(ControlSysopFlag, AtADroppedCall) {
    const sysop_flag_case& c = GetParam();
    site.caller.sysop_flag = c.flag_before;
    site.dat[78] = c.line78;
    site.write();
    ASSERT_TRUE(site.start_remote(door));
    drop_the_call();
    EXPECT_EQ(site.dir.exists("ENDPCB"), c.endpcb);
    if (c.endpcb) {
        EXPECT_TRUE(site.dir.file("ENDPCB").empty());
    }
    std::vector<uint8_t> want = sys_after_drop();
    want[8] = uint8_t(c.flag_after);
    EXPECT_EQ(first_difference(want, site.dir.file("PCBOARD.SYS")), "");
}

INSTANTIATE_TEST_SUITE_P(ControlRun, ControlSysopFlag,
                         ::testing::Values(sysop_flag_case{"XMakesEndpcb", 'X', " 0", true, 'X'},
                                           sysop_flag_case{"Line78SetsX", ' ', "-1", false, 'X'},
                                           sysop_flag_case{"Neither", ' ', " 0", false, ' '}),
                         [](const ::testing::TestParamInfo<sysop_flag_case>& info) {
                             return std::string(info.param.name);
                         });

// EVENT.SYS becomes EVENT.BAT at a dropped call once the event time has come; an event
// time before the log-on minute belongs to the next day.
struct event_case {
    const char* name;
    int event_offset;  // event time relative to the log-on minute
    bool runs;
    bool old_bat = false;        // an EVENT.BAT of an earlier event is there
    bool event_sys = true;       // PCBoard left an EVENT.SYS
};

class ControlEventAtDrop : public ControlRun, public ::testing::WithParamInterface<event_case> {};

TEST_P(ControlEventAtDrop, MovesEventSysWhenItsTimeHasCome) {
    const event_case& c = GetParam();
    site.dat[112] = "-1";
    site.dat[113] = hhmm(start_minute + c.event_offset);
    site.dat[114] = "0";
    site.dat[116] = "-1";  // no cut of the time limit: only the close-down acts
    site.write();
    const std::string event_bytes = "@echo off\r\nrem nightly maintenance\r\n";
    const std::string old_bytes = "rem the event of last week, a longer file than the new one\r\n";
    if (c.event_sys) write_file(site.pcb() + "/EVENT.SYS", event_bytes);
    if (c.old_bat) write_file(site.pcb() + "/EVENT.BAT", old_bytes);
    ASSERT_TRUE(site.start_remote(door));
    drop_the_call();
    EXPECT_EQ(door.seen.find("Time limit reduced"), std::string::npos);
    if (c.event_sys) {
        EXPECT_EQ(site.dir.exists("EVENT.BAT"), c.runs || c.old_bat);
        EXPECT_EQ(site.dir.exists("EVENT.SYS"), !c.runs);
    } else {
        EXPECT_FALSE(site.dir.exists("EVENT.BAT"));
        EXPECT_FALSE(site.dir.exists("EVENT.SYS"));
    }
    std::string log = site.caller_log();
    if (c.runs) {
        if (c.event_sys) {
            EXPECT_EQ(read_file(site.pcb() + "/EVENT.BAT"), event_bytes);
        }
        int end_minute = minute_now();
        std::string why;
        EXPECT_TRUE(for_some_minute(start_minute, end_minute, [&](int m) {
            return log.find(stars() + line62("      Scheduled Event ran at " + hhmm(m)) + stars()) !=
                           std::string::npos
                       ? ""
                       : "no event lines";
        }, why)) << log;
    } else {
        EXPECT_EQ(log.find("Scheduled Event"), std::string::npos) << log;
    }
}

INSTANTIATE_TEST_SUITE_P(ControlRun, ControlEventAtDrop,
                         ::testing::Values(event_case{"SlowAtTheEventMinute", 0, true},
                                           event_case{"EventStillAhead", 30, false},
                                           event_case{"EventEarlierMeansTomorrow", -10, false},
                                           event_case{"SlowReplacesAnOldEventBat", 0, true, true},
                                           event_case{"SlowNoEventSysStillLogsTheEvent", 0, true, false, false}),
                         [](const ::testing::TestParamInfo<event_case>& info) {
                             return std::string(info.param.name);
                         });

// An event whose time has come at start-up cuts the call to nothing: the caller is told,
// the time limit ends the call at once, and the close-down runs the event.
TEST_F(ControlRun, SlowEventDueAtStartUpEndsTheCallAndRunsTheEvent) {
    site.dat[112] = "-1";
    site.dat[113] = hhmm(start_minute);
    site.dat[114] = "0";
    site.write();
    write_file(site.pcb() + "/EVENT.SYS", "rem event\r\n");
    ASSERT_TRUE(site.start_remote(door));
    bool cut = pty_wait_for(door, "Time limit reduced from (60) because an event is scheduled in 0 minutes.\r\n");
    EXPECT_TRUE(cut);
    ASSERT_TRUE(pty_wait_for(door, "\r\nTime Limit Exceeded!\r\n"));
    EXPECT_EQ(pty_wait_exit(door, 40000), 0);
    EXPECT_TRUE(site.dir.exists("EVENT.BAT"));
    EXPECT_FALSE(site.dir.exists("EVENT.SYS"));
    std::string log = site.caller_log(), why;
    EXPECT_TRUE(for_some_minute(start_minute, minute_now(), [&](int m) {
        std::string want = line62("      Time Limit Exceeded!") + off_lines(m, "", "Abnormally") +
                           line62("      Scheduled Event ran at " + hhmm(m)) + stars();
        return want == log ? "" : "want:\n" + want;
    }, why)) << why << "got:\n" << log;
}

// An event 20 minutes ahead with a 5-minute margin cuts the call to 15 minutes at start-up
// and says so once; the cut goes back to PCBoard in the add time.
TEST_F(ControlRun, EventNearCutsTheTimeLimitAtStartUp) {
    site.dat[112] = "-1";
    site.dat[113] = hhmm(start_minute + 20);
    site.dat[114] = "5";
    site.dat[116] = " 0";
    site.write();
    ASSERT_TRUE(site.start_remote(door));
    ASSERT_TRUE(pty_wait_for(door, kAnsiQuestion));
    bool said = door.seen.find("Time limit reduced from (60) because an event is scheduled in 15 minutes.\r\n") !=
                    std::string::npos ||
                door.seen.find("Time limit reduced from (59) because an event is scheduled in 14 minutes.\r\n") !=
                    std::string::npos;
    EXPECT_TRUE(said) << door.seen;
    pty_send(door, "n\r");
    ASSERT_TRUE(pty_wait_for(door, kCommentQuestion));
    pty_send(door, "n\r");
    EXPECT_EQ(pty_wait_exit(door), 0);
    size_t notices = 0;
    for (size_t at = 0; (at = door.seen.find("Time limit reduced", at)) != std::string::npos; at++) notices++;
    EXPECT_EQ(notices, 1u);
    std::vector<uint8_t> sys = site.dir.file("PCBOARD.SYS");
    EXPECT_EQ(word_at(sys, 76), -45);
    int left = word_at(sys, 109);
    EXPECT_TRUE(left == 15 || left == 14) << left;
    EXPECT_EQ(first_difference([&] {
        std::vector<uint8_t> want = sys_after_return(left);
        put_word(want, 76, -45);
        return want;
    }(), sys), "");
}

// The time limit at the first key wait, with the log-on minute set so that the time is
// used up (a log-on minute after the present one means the call passed midnight).
struct time_limit_case {
    const char* name;
    int allowed;
    int logon_offset;  // log-on minute relative to now
    int credit;
    const char* mode;
    bool same_day;     // USERS last date on is today: minutes used today are added to
    bool exceeded;
};

class ControlTimeLimit : public ControlRun, public ::testing::WithParamInterface<time_limit_case> {};

TEST_P(ControlTimeLimit, AtTheFirstPrompt) {
    const time_limit_case& c = GetParam();
    if (c.logon_offset > 0 && start_minute + c.logon_offset + 2 >= 1440) GTEST_SKIP() << "too close to midnight";
    site.caller.time_allowed = int16_t(c.allowed);
    site.caller.credit_minutes = int16_t(c.credit);
    site.caller.logon_minute = int16_t((start_minute + 1440 + c.logon_offset) % 1440);
    site.caller.logon_time = hhmm(site.caller.logon_minute);
    if (c.same_day) site.user.last_date_on = today_yymmdd();
    site.write();
    std::vector<std::string> args = {"RZ.CNF", "C:\\PCB"};
    if (*c.mode) args.push_back(c.mode);
    ASSERT_TRUE(site.start_remote(door, args));
    if (!c.exceeded) {
        return_normally();
        EXPECT_EQ(door.seen.find("Time Limit Exceeded!"), std::string::npos);
        EXPECT_FALSE(site.dir.exists("CALLER"));
        return;
    }
    ASSERT_TRUE(pty_wait_for(door, "\r\nTime Limit Exceeded!\r\n"));
    ASSERT_TRUE(pty_wait_for(door, "\r\nMinutes Used: "));
    EXPECT_EQ(pty_wait_exit(door, 30000), 0);
    expect_dropped_call_files("CALLER", "Time Limit Exceeded!", "", "Abnormally");
}

INSTANTIATE_TEST_SUITE_P(
    ControlRun, ControlTimeLimit,
    ::testing::Values(time_limit_case{"UsedUpWithCredit", 1, -5, 2, "", false, true},
                      time_limit_case{"UsedUpSameDay", 1, -5, 0, "", true, true},
                      time_limit_case{"UsedUpWithN", 1, -5, 0, "N", false, true},
                      time_limit_case{"NotEnforcedWithR", 1, -5, 0, "R", false, false},
                      time_limit_case{"NotEnforcedWithG", 1, -5, 0, "G", false, false},
                      time_limit_case{"PassedMidnight", 60, 10, 0, "", false, true}),
    [](const ::testing::TestParamInfo<time_limit_case>& info) { return std::string(info.param.name); });

// The caller-log lines go to the printer too while PCBoard's printer switch is on; a
// printer that times out switches printing off in PCBOARD.SYS and the log is still written.
struct printer_case {
    const char* name;
    bool printer_attached;  // LINTEL_LPT1 names a file
    const char* line119;    // printer number
    bool printed;
    const char* switch_after;
};

class ControlPrinterCopy : public ControlRun, public ::testing::WithParamInterface<printer_case> {};

TEST_P(ControlPrinterCopy, OfTheCallerLogAtADroppedCall) {
    const printer_case& c = GetParam();
    site.caller.switches = "-1-1 0-1";
    site.dat[119] = c.line119;
    site.write();
    std::string printer = site.root() + "/printer.out";
    std::vector<std::string> env;
    if (c.printer_attached) env.push_back("LINTEL_LPT1=" + printer);
    ASSERT_TRUE(site.start_remote(door, {"RZ.CNF", "C:\\PCB"}, env));
    drop_the_call();
    std::string printed = read_file(printer), why;
    if (c.printed) {
        EXPECT_TRUE(for_some_minute(start_minute, minute_now(), [&](int m) {
            std::string want = "      Carrier Lost ...\r\n      Minutes Used: " +
                               with_separators(m - start_minute + 1) + "\r\n" + today_mmddyy() + " (" + hhmm(m) +
                               ")  JOHN SMITH Off Abnormally\r\n" + std::string(62, '*') + "\r\n";
            return want == printed ? "" : "want:\n" + want;
        }, why)) << why << "got:\n" << printed;
    } else {
        EXPECT_EQ(printed, "");
    }
    EXPECT_NE(site.caller_log().find(" JOHN SMITH Off Abnormally"), std::string::npos);
    std::vector<uint8_t> want = sys_after_drop();
    want[2] = uint8_t(c.switch_after[0]);
    want[3] = uint8_t(c.switch_after[1]);
    EXPECT_EQ(first_difference(want, site.dir.file("PCBOARD.SYS")), "");
}

INSTANTIATE_TEST_SUITE_P(ControlRun, ControlPrinterCopy,
                         ::testing::Values(printer_case{"Printed", true, "1", true, "-1"},
                                           printer_case{"TimeOutSwitchesItOff", false, "1", false, " 0"},
                                           printer_case{"NoPrinterNumber", true, "0", false, "-1"}),
                         [](const ::testing::TestParamInfo<printer_case>& info) {
                             return std::string(info.param.name);
                         });

// While the caller types with fewer than five minutes left the line editor warns, once
// for each new minute value; only without parameter 3.
struct warning_case {
    const char* name;
    int allowed;
    const char* mode;
    const char* warning;  // "" for none
};

class ControlTimeWarning : public ControlRun, public ::testing::WithParamInterface<warning_case> {};

TEST_P(ControlTimeWarning, AtThePrompt) {
    const warning_case& c = GetParam();
    site.caller.time_allowed = int16_t(c.allowed);
    site.write();
    std::vector<std::string> args = {"RZ.CNF", "C:\\PCB"};
    if (*c.mode) args.push_back(c.mode);
    ASSERT_TRUE(site.start_remote(door, args));
    if (*c.warning) {
        ASSERT_TRUE(pty_wait_for(door, c.warning));
        // The bell, then the prompt shown again on a fresh line.
        ASSERT_TRUE(pty_wait_for(door, std::string("\a\r\n") + kAnsiQuestion));
    }
    return_normally(*c.warning);
    const char* any = "Automatic disconnect";
    size_t count = 0;
    for (size_t at = 0; (at = door.seen.find(any, at)) != std::string::npos; at++) count++;
    // The minute may change while the caller types: then one more warning is right.
    if (*c.warning) {
        EXPECT_TRUE(count == 1 || count == 2) << count;  // once per minute value, not on every pass
    } else {
        EXPECT_EQ(count, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    ControlRun, ControlTimeWarning,
    ::testing::Values(warning_case{"FourMinutes", 4, "", "Warning: Automatic disconnect in (4) minutes! \r\n"},
                      warning_case{"OneMinute", 1, "", "Warning: Automatic disconnect in (1) minute! \r\n"},
                      warning_case{"NoWarningsWithN", 1, "N", ""},
                      warning_case{"NoWarningsWithR", 1, "R", ""}),
    [](const ::testing::TestParamInfo<warning_case>& info) { return std::string(info.param.name); });

// From the title screen to the paged display of adopt.dat (100 lines, page length 20)
// that the door shows as it closes, declining everything on the way.
void play_to_paged_display(door_site& site, pty_process& door, std::vector<std::string> args) {
    site.caller.graphics_mode = 'Y';
    site.config[9] = "Y";  // adopt.dat is shown, with paging, as the door closes
    site.write();
    std::string adopt;
    for (int i = 1; i <= 100; i++) adopt += "Adopt line " + std::to_string(i) + "\r\n";
    write_file(site.work() + "/adopt.dat", adopt);
    std::vector<uint8_t> users = site.dir.file("USERS");
    users[size_t(site.caller.record_number - 1) * 400 + 110] = 20;  // page length
    pcboard_fixture::write_file(site.dir.pcb / "USERS", users);
    ASSERT_TRUE(site.start_remote(door, args));
    auto answer = [&](const std::string& prompt, const std::string& reply) {
        ASSERT_TRUE(pty_wait_for(door, prompt)) << prompt;
        pty_send(door, reply + "\r");
    };
    answer(kEnterText, "");
    answer("Do you need help?", "");
    answer("Enter your first letter", "f");
    answer("Enter your second letter", "a");
    answer("Enter your third letter", "t");
    answer(kEnterText, "");
    answer("Q)  >  ", "q");
    answer("Would you like to enter a clue and a pair of rhyming words? (y/N)", "n");
    answer("Do you want to see the list of winners? (Y/n)", "n");
    answer(kCommentQuestion, "n");
}

// Twenty passes of the More prompt without a good answer end the call.
TEST_F(ControlRun, ExcessiveInputErrorsAtTheMorePromptEndTheCall) {
    play_to_paged_display(site, door, {"RZ.CNF", "C:\\PCB"});
    for (int i = 0; i < 19; i++) {
        ASSERT_TRUE(pty_wait_for(door, "More:"));
        pty_send(door, "f\r");
    }
    ASSERT_TRUE(pty_wait_for(door, "Excessive Input Errors!\r\n"));
    EXPECT_EQ(pty_wait_exit(door, 30000), 0);
    EXPECT_EQ(door.seen.find("Excessive Input Errors!"), door.seen.rfind("Excessive Input Errors!"));
    std::string log = site.caller_log();
    EXPECT_EQ(log.rfind(line62("      Excessive Input Errors!"), 0), 0u) << log;
    EXPECT_NE(log.find(" JOHN SMITH Off Abnormally"), std::string::npos) << log;
    EXPECT_EQ(log.find("Carrier Lost"), std::string::npos) << log;
}

// Parameter 3 of two characters ending in G runs without More prompts; G alone pauses.
TEST_F(ControlRun, SecondLetterGMeansNoPauses) {
    play_to_paged_display(site, door, {"RZ.CNF", "C:\\PCB", "NG"});
    ASSERT_TRUE(pty_wait_for(door, "Adopt line 100\r\n"));
    EXPECT_EQ(door.seen.find("More:"), std::string::npos);
    ASSERT_TRUE(pty_wait_for(door, kEnterText));
    pty_send(door, "\r");
    EXPECT_EQ(pty_wait_exit(door), 0);

    pty_process paused;
    door_site other;
    other.caller = site.caller;
    play_to_paged_display(other, paused, {"RZ.CNF", "C:\\PCB", "G"});
    EXPECT_TRUE(pty_wait_for(paused, "More:"));
    pty_kill(paused);
}

// A one-minute keyboard time-out: bells at seconds 2, 30, 55 and 58, the end at 60.
TEST_F(ControlRun, SlowKeyboardTimeOutRingsThenEndsTheCall) {
    site.dat[89] = "1";
    site.write();
    ASSERT_TRUE(site.start_remote(door));
    ASSERT_TRUE(pty_wait_for(door, kAnsiQuestion));
    auto prompt_at = std::chrono::steady_clock::now();
    size_t from = door.mark;
    ASSERT_TRUE(pty_wait_for(door, "\r\nKeyboard Time Expired!\r\n", 70000));
    auto waited = std::chrono::steady_clock::now() - prompt_at;
    EXPECT_GE(waited, std::chrono::seconds(58));
    std::string between = door.seen.substr(from, door.mark - from);
    EXPECT_EQ(std::count(between.begin(), between.end(), '\a'), 4) << between;
    EXPECT_EQ(pty_wait_exit(door, 30000), 0);
    std::string log = site.caller_log();
    EXPECT_EQ(log.rfind(line62("      Keyboard Time Expired!"), 0), 0u) << log;
    EXPECT_NE(log.find(" JOHN SMITH Off Abnormally"), std::string::npos) << log;
}

// The debug log: its name from CAPFILE or the node, its first line the call, then a copy
// of the output; LNTDEBUG must be exactly ON.
struct debug_case {
    const char* name;
    std::vector<std::string> env;
    bool network;
    const char* file;  // nullptr: no debug log at all
};

class ControlDebugLog : public ControlRun, public ::testing::WithParamInterface<debug_case> {};

TEST_P(ControlDebugLog, NameAndContents) {
    const debug_case& c = GetParam();
    if (c.network) {
        site.dat[90] = "-1";
        site.dat[91] = "2";
    }
    site.write();
    ASSERT_TRUE(site.start_remote(door, {"RZ.CNF", "C:\\PCB"}, c.env));
    return_normally();
    for (const char* name : {"DEBUG.OUT", "DEBUG2.OUT", "CAP.TXT"}) {
        bool wanted = c.file && std::string(name) == c.file;
        EXPECT_EQ(file_exists(site.work() + "/" + name), wanted) << name;
    }
    if (!c.file) return;
    std::string log = read_file(site.work() + "/" + c.file);
    std::string why;
    EXPECT_TRUE(for_some_minute(start_minute, minute_now(), [&](int m) {
        return log.rfind(today_mmddyy() + " " + hhmm(m) + " (38400) JOHN SMITH\r\n", 0) == 0 ? "" : "first line";
    }, why)) << log;
    EXPECT_NE(log.find(kAnsiQuestion), std::string::npos) << log;
    EXPECT_NE(log.find(kCommentQuestion), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(
    ControlRun, ControlDebugLog,
    ::testing::Values(debug_case{"On", {"LNTDEBUG=ON"}, false, "DEBUG.OUT"},
                      debug_case{"LowerCaseOnIsOff", {"LNTDEBUG=on"}, false, nullptr},
                      debug_case{"CapfileNamesIt", {"LNTDEBUG=ON", "CAPFILE=CAP.TXT"}, false, "CAP.TXT"},
                      debug_case{"NodeInTheName", {"LNTDEBUG=ON"}, true, "DEBUG2.OUT"},
                      debug_case{"UnopenableRunsWithout", {"LNTDEBUG=ON", "CAPFILE=C:\\NOPE\\CAP.TXT"}, false, nullptr}),
    [](const ::testing::TestParamInfo<debug_case>& info) { return std::string(info.param.name); });

// Starts the door with the test's pty as the sysop's console (the caller's line unused).
bool start_with_console(door_site& site, pty_process& p, std::vector<std::string> args) {
    spawn_options o;
    o.program = std::string(RZ_BIN_DIR) + "/rzdoor";
    o.args = std::move(args);
    o.env = {"LINTEL_DRIVE_C=" + site.root(), "TERM=vt100"};
    o.cwd = site.work();
    o.slave_as_stdio = false;
    o.slave_env_name = "LINTEL_CONSOLE";
    return pty_spawn(p, o);
}

// A LOCAL run touches no PCBoard file but USERS record 1, and logs nothing.
TEST_F(ControlRun, LocalRunWritesBackUsersRecordOneOnly) {
    site.write();
    ASSERT_TRUE(start_with_console(site, door, {"RZ.CNF", "C:\\PCB", "LOCAL"}));
    ASSERT_TRUE(pty_wait_for(door, "(Y/n)"));
    pty_send(door, "n\r");
    ASSERT_TRUE(pty_wait_for(door, "(y/N)"));
    pty_send(door, "n\r");
    EXPECT_EQ(pty_wait_exit(door), 0);
    EXPECT_EQ(first_difference(sys_before(), site.dir.file("PCBOARD.SYS")), "");
    std::vector<uint8_t> want = users_before();
    want[392] &= uint8_t(~4);
    EXPECT_EQ(first_difference(want, site.dir.file("USERS")), "");
    EXPECT_FALSE(site.dir.exists("CALLER"));
}

// A PCBOARD.DAT that ends early: the missing lines read as Ctrl-Z and the door goes on.
TEST_F(ControlRun, ShortPcboardDatStillRuns) {
    site.write();
    pcboard_fixture::write_file(site.dir.pcb / "PCBOARD.DAT", pcboard_fixture::pcboard_dat_text(site.dat, 60));
    ASSERT_TRUE(site.start_remote(door));
    return_normally();
    EXPECT_EQ(first_difference(sys_after_return(word_at(site.dir.file("PCBOARD.SYS"), 109)),
                               site.dir.file("PCBOARD.SYS")), "");
}

// PCBOARD.DAT line 5 gives a LOCAL run graphics: no ANSI question.
TEST_F(ControlRun, LocalGraphicsSkipsTheAnsiQuestion) {
    site.dat[5] = "-1";
    site.write();
    ASSERT_TRUE(start_with_console(site, door, {"RZ.CNF", "C:\\PCB", "LOCAL"}));
    ASSERT_TRUE(pty_wait_for(door, "Press (Enter)"));
    EXPECT_EQ(door.seen.find("ANSI Graphics ?"), std::string::npos);
    kill(door.pid, SIGTERM);
    EXPECT_EQ(pty_wait_exit(door), 0);
    EXPECT_EQ(first_difference(sys_before(), site.dir.file("PCBOARD.SYS")), "");
    EXPECT_FALSE(site.dir.exists("CALLER"));
}

// A local Ctrl-C (SIGINT) never ends the door.
TEST_F(ControlRun, InterruptSignalDoesNotEndTheDoor) {
    site.write();
    ASSERT_TRUE(start_with_console(site, door, {"RZ.CNF", "C:\\PCB", "LOCAL"}));
    ASSERT_TRUE(pty_wait_for(door, "(Y/n)"));
    kill(door.pid, SIGINT);
    pty_send(door, "\x03");
    pty_send(door, "n\r");
    ASSERT_TRUE(pty_wait_for(door, "(y/N)"));
    pty_send(door, "n\r");
    EXPECT_EQ(pty_wait_exit(door), 0);
}

// The PCBoard version test of PCBOARD.DAT's first line warns on the local screen only.
struct version_case {
    const char* name;
    const char* line1;
    bool warned;
};

class ControlPcboardDatVersion : public ControlRun, public ::testing::WithParamInterface<version_case> {};

TEST_P(ControlPcboardDatVersion, WarnsAndGoesOn) {
    site.dat[1] = GetParam().line1;
    site.write();
    ASSERT_TRUE(start_with_console(site, door, {"RZ.CNF", "C:\\PCB", "LOCAL"}));
    ASSERT_TRUE(pty_wait_for(door, "(Y/n)"));
    pty_send(door, "n\r");
    ASSERT_TRUE(pty_wait_for(door, "(y/N)"));
    pty_send(door, "n\r");
    EXPECT_EQ(pty_wait_exit(door), 0);
    EXPECT_EQ(door.seen.find("Warning: not tested with this version of PCBoard!") != std::string::npos,
              GetParam().warned);
}

INSTANTIATE_TEST_SUITE_P(ControlRun, ControlPcboardDatVersion,
                         ::testing::Values(version_case{"Version145", "*** PCBoard Version 14.5 data file ***", false},
                                           version_case{"Version140", "*** PCBoard Version 14.0 data file ***", false},
                                           version_case{"Version150", "*** PCBoard Version 15.0 data file ***", true},
                                           version_case{"Cut", "*** PCBoard", true}),
                         [](const ::testing::TestParamInfo<version_case>& info) { return std::string(info.param.name); });

// USERS gone by close-down: code 9998, exit code 99.
TEST_F(ControlRun, UsersNotWritableAtCloseDownIsFatal) {
    site.write();
    ASSERT_TRUE(start_with_console(site, door, {"RZ.CNF", "C:\\PCB", "LOCAL"}));
    ASSERT_TRUE(pty_wait_for(door, "(Y/n)"));
    std::filesystem::remove(site.dir.pcb / "USERS");
    pty_send(door, "n\r");
    ASSERT_TRUE(pty_wait_for(door, "(y/N)"));
    pty_send(door, "n\r");
    ASSERT_TRUE(pty_wait_for(door, "Press (Enter)", 20000));
    pty_send(door, "\r");
    EXPECT_EQ(pty_wait_exit(door), 99);
    EXPECT_NE(read_file(site.work() + "/$door.err").find("[9,998] Can't open: C:\\PCB\\USERS"), std::string::npos)
        << read_file(site.work() + "/$door.err");
    EXPECT_EQ(first_difference(sys_before(), site.dir.file("PCBOARD.SYS")), "");
}

// Start-up failures: exit code 99 with the message in $door.err. Enter on the console cuts
// the fatal error's 15-second wait short.
struct failure_case {
    const char* name;
    std::function<void(door_site&)> spoil;
    std::vector<std::string> args;
    const char* message;
    std::vector<std::string> screen = {};  // lines the sysop's screen shows
};

class ControlConsoleRun : public DoorE2E {};

class ControlStartupFailure : public ControlConsoleRun, public ::testing::WithParamInterface<failure_case> {};

TEST_P(ControlStartupFailure, EndsWithCode99AndTheMessage) {
    const failure_case& c = GetParam();
    site.write();
    c.spoil(site);
    ASSERT_TRUE(start_with_console(site, door, c.args));
    ASSERT_TRUE(pty_wait_for(door, "Press (Enter)", 20000));
    pty_send(door, "\r");
    EXPECT_EQ(pty_wait_exit(door, 20000), 99);
    std::string err = read_file(site.work() + "/$door.err");
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    for (const std::string& line : c.screen) EXPECT_NE(door.seen.find(line), std::string::npos) << line;
}

void set_record_number(door_site& s, int16_t n) {
    s.caller.record_number = n;
    s.write();
}
void no_file(door_site& s, const char* name) { std::filesystem::remove(s.dir.pcb / name); }

const std::vector<std::string> kArgs = {"RZ.CNF", "C:\\PCB"};

INSTANTIATE_TEST_SUITE_P(
    ControlRun, ControlStartupFailure,
    ::testing::Values(
        failure_case{"OneParameter", [](door_site&) {}, {"RZ.CNF"}, "Invalid command parameters",
                     {"Usage:   PROGRAM CONFIG_FILE SYSTEM_DIR [LOCAL]", "Example: lintel lintel.cnf c:\\pcb2 LOCAL"}},
        failure_case{"NoPcboardSys", [](door_site& s) { no_file(s, "PCBOARD.SYS"); }, kArgs,
                     "[9,990] Can't open: C:\\PCB\\PCBOARD.SYS"},
        failure_case{"NoPcboardDat", [](door_site& s) { no_file(s, "PCBOARD.DAT"); }, kArgs,
                     "[108] Can't open: C:\\PCB\\PCBOARD.DAT"},
        failure_case{"NoUsers", [](door_site& s) { no_file(s, "USERS"); }, kArgs,
                     "[9,999] Can't open: C:\\PCB\\USERS"},
        failure_case{"NoConfigFile", [](door_site& s) { std::filesystem::remove(s.work() + "/RZ.CNF"); }, kArgs,
                     "[10,000] Can't open: RZ.CNF"},
        failure_case{"RecordNumberMinusOne", [](door_site& s) { set_record_number(s, 0x312D); }, kArgs,
                     "Not Logged In or Invalid User Number in PCBOARD.SYS! U=12589"},
        failure_case{"RecordBeyondTheEnd", [](door_site& s) { set_record_number(s, 5); }, kArgs,
                     "ATTEMPTED READ BEYOND EOF"},
        failure_case{"RecordZero", [](door_site& s) { set_record_number(s, 0); }, kArgs,
                     "ATTEMPTED READ BEYOND EOF"},
        failure_case{"RecordJustPastTheEnd", [](door_site& s) { set_record_number(s, 4); }, kArgs,
                     "READ FAILURE"}),
    [](const ::testing::TestParamInfo<failure_case>& info) { return std::string(info.param.name); });

// Nobody logged in: $DOOR.BAT is deleted in modes '-', N and R, kept in the others.
struct door_bat_case {
    const char* name;
    const char* mode;
    bool deleted;
};

class ControlNotLoggedIn : public ControlConsoleRun, public ::testing::WithParamInterface<door_bat_case> {};

TEST_P(ControlNotLoggedIn, DoorBatDeletedOnlyInSomeModes) {
    const door_bat_case& c = GetParam();
    site.caller.full_name = "";
    site.write();
    write_file(site.pcb() + "/$DOOR.BAT", "rzdoor RZ.CNF C:\\PCB\r\n");
    std::vector<std::string> args = kArgs;
    if (*c.mode) args.push_back(c.mode);
    ASSERT_TRUE(start_with_console(site, door, args));
    ASSERT_TRUE(pty_wait_for(door, "Press (Enter)", 20000));
    pty_send(door, "\r");
    EXPECT_EQ(pty_wait_exit(door, 20000), 99);
    EXPECT_EQ(site.dir.exists("$DOOR.BAT"), !c.deleted);
    EXPECT_NE(read_file(site.work() + "/$door.err").find("Not Logged In or Invalid User Number in PCBOARD.SYS! U=2"),
              std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(ControlRun, ControlNotLoggedIn,
                         ::testing::Values(door_bat_case{"NoParameter", "", true}, door_bat_case{"R", "R", true},
                                           door_bat_case{"G", "G", false}),
                         [](const ::testing::TestParamInfo<door_bat_case>& info) {
                             return std::string(info.param.name);
                         });

void PrintTo(const drop_case& c, std::ostream* os) { *os << c.name; }
void PrintTo(const sysop_flag_case& c, std::ostream* os) { *os << c.name; }
void PrintTo(const event_case& c, std::ostream* os) { *os << c.name; }
void PrintTo(const time_limit_case& c, std::ostream* os) { *os << c.name; }
void PrintTo(const printer_case& c, std::ostream* os) { *os << c.name; }
void PrintTo(const warning_case& c, std::ostream* os) { *os << c.name; }
void PrintTo(const debug_case& c, std::ostream* os) { *os << c.name; }
void PrintTo(const version_case& c, std::ostream* os) { *os << c.line1; }
void PrintTo(const failure_case& c, std::ostream* os) { *os << c.name; }
void PrintTo(const door_bat_case& c, std::ostream* os) { *os << c.name; }
void PrintTo(const system_dir_case& c, std::ostream* os) { *os << c.name; }

}  // namespace
