// The caller's line end to end on the real door: a pty named by LINTEL_COM1, the pty as
// standard input and output, and a socket passed as fd:3; both serial methods, flow
// control, Ctrl-K, special bytes, hang-ups, the terminal mode given back and idle CPU.
#include <gtest/gtest.h>

#include <chrono>

#include "tests/e2e/line_run.h"

namespace {

// ---------------------------------------------------------------- every endpoint

enum class hang_up_way { close_line, half_close };

struct endpoint_case {
    const char* name;
    line_kind kind;
    const char* method;  // RZ.CNF line 1
    hang_up_way way;
};

class LineEndpoint : public LineRun, public ::testing::WithParamInterface<endpoint_case> {};

// The caller's keys arrive and are echoed; a door waiting at a prompt uses no CPU; the
// caller going away ends the call as a dropped call.
TEST_P(LineEndpoint, SlowIdleAtAPromptEchoesKeysAndEndsAsADroppedCallWhenTheCallerGoes) {
    const endpoint_case& c = GetParam();
    site.config[0] = c.method;
    write_site();
    ASSERT_TRUE(start(c.kind));
    answer(kEnterText, "");
    answer("Do you need help?", "");
    wait("Enter your first letter   " + kDefault);
    EXPECT_LE(ticks_while_idle(3000), 5) << "the door waiting at a prompt must block, not spin";
    expect_reply("f", kDefault + "f");
    send("\r");
    wait("Enter your second letter  " + kDefault);
    expect_reply("a", kDefault + "a");

    if (c.way == hang_up_way::half_close) {
        shutdown(door.master_fd, SHUT_WR);
        EXPECT_EQ(pty_wait_exit(door, 20000), 0);
    } else {
        pty_hang_up(door);
        EXPECT_EQ(pty_wait_exit(door, 20000), 0);
    }
    std::string log = site.caller_log();
    std::string carrier = "      Carrier Lost ...";
    EXPECT_NE(log.find(carrier + std::string(62 - carrier.size(), ' ') + "\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find(" JOHN SMITH Off Abnormally"), std::string::npos) << log;
    std::string usr = read_file(site.work() + "/rz.usr");
    ASSERT_EQ(usr.size(), 104u);
    EXPECT_EQ(usr.substr(52 + 1, 10), "JOHN SMITH");
    EXPECT_EQ(uint8_t(usr[52 + 25]), 1) << "the caller's run is saved";
}

INSTANTIATE_TEST_SUITE_P(
    Line, LineEndpoint,
    ::testing::Values(endpoint_case{"Com1PtyInterrupt", line_kind::com1_pty, "INTERRUPT", hang_up_way::close_line},
                      endpoint_case{"Com1PtyBios", line_kind::com1_pty, "BIOS", hang_up_way::close_line},
                      endpoint_case{"StdioPtyInterrupt", line_kind::stdio_pty, "INTERRUPT", hang_up_way::close_line},
                      endpoint_case{"StdioPtyBios", line_kind::stdio_pty, "BIOS", hang_up_way::close_line},
                      endpoint_case{"SocketInterrupt", line_kind::socket_fd, "INTERRUPT", hang_up_way::close_line},
                      endpoint_case{"SocketInterruptHalfClose", line_kind::socket_fd, "INTERRUPT",
                                    hang_up_way::half_close},
                      endpoint_case{"SocketBios", line_kind::socket_fd, "BIOS", hang_up_way::close_line},
                      endpoint_case{"SocketBiosHalfClose", line_kind::socket_fd, "BIOS", hang_up_way::half_close},
                      endpoint_case{"StdioSocketInterrupt", line_kind::stdio_socket, "INTERRUPT",
                                    hang_up_way::close_line},
                      endpoint_case{"StdioSocketBiosHalfClose", line_kind::stdio_socket, "BIOS",
                                    hang_up_way::half_close}),
    [](const ::testing::TestParamInfo<endpoint_case>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- special bytes

struct key_step {
    const char* what;
    std::string keys, reply;
};

struct special_bytes_case {
    const char* name;
    line_kind kind;
    const char* method;
    char graphics_mode;  // PCBOARD.SYS: N, or 7 for a seven-bit line
};

class LineSpecialBytes : public LineRun, public ::testing::WithParamInterface<special_bytes_case> {};

// At the ANSI question (a one-character line without colours): seven-bit stripping, Ctrl-S
// as a key while input is awaited, 255 as the pause byte of the interrupt method only,
// 227 never a key, and Ctrl-K showing the prompt again in both methods.
TEST_P(LineSpecialBytes, AtTheAnsiQuestion) {
    const special_bytes_case& c = GetParam();
    bool interrupt = std::string(c.method) == "INTERRUPT";
    site.config[0] = c.method;
    site.caller.graphics_mode = c.graphics_mode;
    write_site();
    ASSERT_TRUE(start(c.kind));
    wait(kAnsiQuestion);

    bool stripped = interrupt && c.graphics_mode == '7';
    std::vector<key_step> steps = {
        {"byte C1h", "\xc1", stripped ? "A" : "\xc1"},
        {"BS rubs it out", "\b", kRubOut},
        {"Ctrl-S while input is awaited is a key, refused", "\x13", kRejected},
        {"byte 227 is never a key", "\xe3" "y", "y"},
        {"BS", "\b", kRubOut},
        {"a run of 227s (UTF-8 lead bytes) neither stalls nor ends anything", std::string(300, '\xe3') + "y", "y"},
        {"BS", "\b", kRubOut},
    };
    if (interrupt)
        steps.push_back({"byte 255 pauses; the next byte only resumes", "\xff" "x" "y", "y"});
    else
        steps.push_back({"byte 255 is an ignored key", "\xff" "y", "y"});
    for (const key_step& s : steps) {
        SCOPED_TRACE(s.what);
        expect_reply(s.keys, s.reply);
    }
    // Ctrl-K from the caller: the mark, then the prompt again with the typed text.
    size_t from = door.seen.size();
    door.mark = from;
    send("\x0b");
    wait(std::string(kAnsiQuestion) + "y");
    std::string shown = door.seen.substr(from);
    EXPECT_EQ(shown.find("^K\r\n"), 0u) << visible(shown);
    send("\r");
    wait(kEnterText);  // graphics now on: the title screen's Enter prompt
}

INSTANTIATE_TEST_SUITE_P(
    Line, LineSpecialBytes,
    ::testing::Values(special_bytes_case{"Com1PtyInterruptSevenBit", line_kind::com1_pty, "INTERRUPT", '7'},
                      special_bytes_case{"Com1PtyInterruptEightBit", line_kind::com1_pty, "INTERRUPT", 'N'},
                      special_bytes_case{"Com1PtyBiosSevenBit", line_kind::com1_pty, "BIOS", '7'},
                      special_bytes_case{"StdioPtyInterruptSevenBit", line_kind::stdio_pty, "INTERRUPT", '7'},
                      special_bytes_case{"StdioPtyBiosSevenBit", line_kind::stdio_pty, "BIOS", '7'},
                      special_bytes_case{"SocketInterruptSevenBit", line_kind::socket_fd, "INTERRUPT", '7'},
                      special_bytes_case{"SocketBiosEightBit", line_kind::socket_fd, "BIOS", 'N'},
                      special_bytes_case{"StdioSocketInterruptSevenBit", line_kind::stdio_socket, "INTERRUPT", '7'}),
    [](const ::testing::TestParamInfo<special_bytes_case>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- long displays

struct pause_case {
    const char* name;
    line_kind kind;
    std::string resume;  // the byte that resumes output
};

class LinePause : public LineRun, public ::testing::WithParamInterface<pause_case> {};

// Ctrl-S stops a long display, the door idles while it is stopped, and the next byte of any
// value resumes it and is itself dropped (even Ctrl-K, which would otherwise abort).
TEST_P(LinePause, CtrlSStopsALongDisplayAndTheNextByteResumesIt) {
    const pause_case& c = GetParam();
    start_long_adoption_display(c.kind);
    send("\x13");
    size_t paused_at = drain_until_quiet();
    const std::string last = long_display_last();
    ASSERT_EQ(door.seen.find(last), std::string::npos) << "the display was not stopped";
    EXPECT_LE(ticks_while_idle(2000), 4) << "the door waiting for the caller's resume must block";
    EXPECT_EQ(door.seen.size(), paused_at) << "output went on while stopped";

    send(c.resume);
    wait(last, 30000);
    EXPECT_EQ(door.seen.find("^K", paused_at), std::string::npos) << "the resume byte was taken as a key";
    finish_after_adoption(paused_at);
}

INSTANTIATE_TEST_SUITE_P(Line, LinePause,
                         ::testing::Values(pause_case{"Com1PtyCtrlQ", line_kind::com1_pty, "\x11"},
                                           pause_case{"StdioPtyCtrlQ", line_kind::stdio_pty, "\x11"},
                                           pause_case{"SocketCtrlK", line_kind::socket_fd, "\x0b"},
                                           pause_case{"Com1PtyCtrlK", line_kind::com1_pty, "\x0b"}),
                         [](const ::testing::TestParamInfo<pause_case>& info) { return std::string(info.param.name); });

struct abort_case {
    const char* name;
    line_kind kind;
};

class LineAbort : public LineRun, public ::testing::WithParamInterface<abort_case> {};

TEST_P(LineAbort, CtrlKFromTheCallerAbortsALongDisplay) {
    start_long_adoption_display(GetParam().kind);
    size_t from = door.seen.size();
    send("\x0b");
    wait("^K\r\n", 20000);
    wait(kEnterText, 20000);
    EXPECT_EQ(door.seen.find(long_display_last()), std::string::npos);
    finish_after_adoption(from);
}

INSTANTIATE_TEST_SUITE_P(Line, LineAbort,
                         ::testing::Values(abort_case{"StdioPty", line_kind::stdio_pty},
                                           abort_case{"Socket", line_kind::socket_fd}),
                         [](const ::testing::TestParamInfo<abort_case>& info) { return std::string(info.param.name); });

struct drop_case {
    const char* name;
    line_kind kind;
    bool paused_first;  // the caller sent Ctrl-S before going away
};

class LineDropDuringDisplay : public LineRun, public ::testing::WithParamInterface<drop_case> {};

// The caller goes away in the middle of a long display, sending or stopped: the door neither
// dies of a broken pipe nor waits for the stuck output; it closes down as a dropped call.
TEST_P(LineDropDuringDisplay, SlowEndsTheCallAsADroppedCall) {
    start_long_adoption_display(GetParam().kind);
    if (GetParam().paused_first) {
        send("\x13");
        drain_until_quiet();
    }
    auto gone_at = std::chrono::steady_clock::now();
    if (GetParam().kind == line_kind::socket_fd || GetParam().kind == line_kind::stdio_socket)
        shutdown(door.master_fd, SHUT_RDWR);
    pty_hang_up(door);
    EXPECT_EQ(pty_wait_exit(door, 20000), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - gone_at, std::chrono::seconds(10));
    std::string log = site.caller_log();
    EXPECT_NE(log.find("      Carrier Lost ..."), std::string::npos) << log;
    EXPECT_NE(log.find(" JOHN SMITH Off Abnormally"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Line, LineDropDuringDisplay,
                         ::testing::Values(drop_case{"Com1Pty", line_kind::com1_pty, false},
                                           drop_case{"Com1PtyStopped", line_kind::com1_pty, true},
                                           drop_case{"StdioPty", line_kind::stdio_pty, false},
                                           drop_case{"Socket", line_kind::socket_fd, false},
                                           drop_case{"SocketStopped", line_kind::socket_fd, true},
                                           drop_case{"StdioSocketStopped", line_kind::stdio_socket, true}),
                         [](const ::testing::TestParamInfo<drop_case>& info) { return std::string(info.param.name); });

// The BIOS method has no flow control and no abort in the driver: a Ctrl-S or Ctrl-K typed
// during a display is a key for the next prompt, and the display runs to its end.
TEST_F(LineRun, BiosMethodTakesCtrlSAndCtrlKDuringADisplayAsKeys) {
    const int lines = 900;
    site.config[0] = "BIOS";
    site.config[9] = "Y";
    write_site();
    write_file(site.work() + "/adopt.dat", numbered_lines("Adopt line ", lines));
    ASSERT_TRUE(start(line_kind::com1_pty));
    reach_adoption();
    wait("Adopt line 1\r\n");
    size_t from = door.seen.size();
    send("\x13\x0b");
    const std::string last = "Adopt line " + std::to_string(lines) + "\r\n";
    wait(last, 30000);
    size_t end = door.seen.find(last, from);
    EXPECT_EQ(door.seen.substr(from, end - from).find("^K"), std::string::npos) << "the display was aborted";
    // The Enter prompt reads both keys: Ctrl-S is refused, Ctrl-K shows the prompt again.
    wait(kEnterText);
    wait(kRejected);
    wait("^K\r\n");
    wait(kEnterText);
    send("\r");
    wait("Thank you for playing");
    EXPECT_EQ(pty_wait_exit(door), 0);
}

// ---------------------------------------------------------------- terminal mode

enum class ending { normal, terminate_signal, hang_up_signal };

struct mode_case {
    const char* name;
    line_kind kind;
    const char* method;
    ending how;
};

class LineMode : public LineRun, public ::testing::WithParamInterface<mode_case> {};

TEST_P(LineMode, TerminalIsRawDuringTheCallAndGivenBackAfterIt) {
    const mode_case& c = GetParam();
    site.config[0] = c.method;
    site.caller.graphics_mode = 'N';
    write_site();
    ASSERT_TRUE(start(c.kind));
    ASSERT_FALSE(is_raw(found_mode));
    wait(kAnsiQuestion);
    termios during{};
    ASSERT_EQ(tcgetattr(line_slave, &during), 0);
    EXPECT_TRUE(is_raw(during)) << std::hex << "lflag " << during.c_lflag << " iflag " << during.c_iflag
                                << " oflag " << during.c_oflag;
    EXPECT_EQ(cfgetospeed(&during), cfgetospeed(&found_mode)) << "the speed stays as found";

    switch (c.how) {
    case ending::normal:
        send("n\r");
        answer("Would you like to leave the Author or Sysop a comment? (y/N)", "n");
        wait("Thank you for playing");
        break;
    case ending::terminate_signal: kill(door.pid, SIGTERM); break;
    case ending::hang_up_signal: kill(door.pid, SIGHUP); break;
    }
    EXPECT_EQ(pty_wait_exit(door, 20000), 0);
    termios after{};
    ASSERT_EQ(tcgetattr(line_slave, &after), 0);
    EXPECT_TRUE(same_mode(after, found_mode)) << std::hex << "lflag " << after.c_lflag << " iflag " << after.c_iflag
                                              << " oflag " << after.c_oflag;
    if (c.how != ending::normal) {
        EXPECT_NE(site.caller_log().find(" JOHN SMITH Off Abnormally"), std::string::npos) << site.caller_log();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Line, LineMode,
    ::testing::Values(mode_case{"Com1PtyInterruptNormal", line_kind::com1_pty, "INTERRUPT", ending::normal},
                      mode_case{"Com1PtyBiosNormal", line_kind::com1_pty, "BIOS", ending::normal},
                      mode_case{"SlowCom1PtyInterruptTerm", line_kind::com1_pty, "INTERRUPT", ending::terminate_signal},
                      mode_case{"SlowCom1PtyBiosHup", line_kind::com1_pty, "BIOS", ending::hang_up_signal},
                      mode_case{"StdioPtyInterruptNormal", line_kind::stdio_pty, "INTERRUPT", ending::normal},
                      mode_case{"StdioPtyBiosNormal", line_kind::stdio_pty, "BIOS", ending::normal},
                      mode_case{"SlowStdioPtyInterruptHup", line_kind::stdio_pty, "INTERRUPT", ending::hang_up_signal},
                      mode_case{"SlowStdioPtyBiosTerm", line_kind::stdio_pty, "BIOS", ending::terminate_signal}),
    [](const ::testing::TestParamInfo<mode_case>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- unpaged and ended displays

// A caller who never pauses (page length 5 or less) sees every line of long displays, the
// title screen and the adoption display, with no "^K" that nobody typed.
class LineUnpaged : public LineRun, public ::testing::WithParamInterface<int> {};

TEST_P(LineUnpaged, CallerSeesLongDisplaysWhole) {
    site.config[9] = "Y";
    write_site(GetParam());
    write_file(site.work() + "/rz.scr", numbered_lines("Title line ", 17000));
    write_file(site.work() + "/adopt.dat", numbered_lines("Adopt line ", 1500));
    ASSERT_TRUE(start(line_kind::com1_pty));
    wait("Title line 17000\r\n", 30000);
    reach_adoption();
    wait("Adopt line 1500\r\n", 30000);
    finish_after_adoption(0);
    EXPECT_EQ(door.seen.find("^K"), std::string::npos);
    EXPECT_EQ(door.seen.find("More:"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Line, LineUnpaged, ::testing::Values(0, 5),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "PageLength" + std::to_string(info.param);
                         });

// SIGHUP while a huge title screen goes out to a line that stays open (and is read): the
// rest of the screen is dropped and the call ends at once as a dropped call.
class LineHangUpSignal : public LineRun, public ::testing::WithParamInterface<const char*> {};

TEST_P(LineHangUpSignal, DuringAHugeTitleScreenEndsTheCallAtOnce) {
    site.config[0] = GetParam();
    // Equal speeds: the hang-up waits 500 ms for the modem, not the 5 s an error-correcting
    // modem gets.
    site.caller.connect_speed = site.caller.port_speed;
    write_site();
    std::string line = std::string(78, 'x') + "\r\n";
    std::string screen;
    screen.reserve(50u << 20);
    while (screen.size() < (50u << 20)) screen += line;
    write_file(site.work() + "/rz.scr", screen);
    screen = std::string();
    ASSERT_TRUE(start(line_kind::com1_pty));
    wait(line + line, 20000);
    auto signalled = std::chrono::steady_clock::now();
    kill(door.pid, SIGHUP);
    EXPECT_EQ(pty_wait_exit(door, 20000), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, std::chrono::seconds(3));
    EXPECT_NE(site.caller_log().find(" JOHN SMITH Off Abnormally"), std::string::npos) << site.caller_log();
}

INSTANTIATE_TEST_SUITE_P(Line, LineHangUpSignal, ::testing::Values("INTERRUPT", "BIOS"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

// The caller goes away while a 5 MB title screen goes out at full speed: the door notices
// within its carrier checks, not at the screen's end, and closes down as a dropped call.
class LineHangUpDuringHugeScreen : public LineRun, public ::testing::WithParamInterface<drop_case> {};

TEST_P(LineHangUpDuringHugeScreen, SlowEndsTheCallWithinTwoSeconds) {
    site.caller.connect_speed = site.caller.port_speed;  // the hang-up waits 500 ms, not 5 s
    write_site();
    std::string line = std::string(78, 'y') + "\r\n";
    std::string screen;
    while (screen.size() < (5u << 20)) screen += line;
    write_file(site.work() + "/rz.scr", screen);
    ASSERT_TRUE(start(GetParam().kind));
    wait(line + line, 20000);
    auto gone_at = std::chrono::steady_clock::now();
    if (GetParam().kind == line_kind::socket_fd) shutdown(door.master_fd, SHUT_RDWR);
    pty_hang_up(door);
    EXPECT_EQ(pty_wait_exit(door, 20000), 0);
    // Carrier loss is confirmed after a second and the close-down's hang-up takes half a
    // second more; the rest is margin for a loaded machine.
    EXPECT_LT(std::chrono::steady_clock::now() - gone_at, std::chrono::milliseconds(2500));
    std::string log = site.caller_log();
    EXPECT_NE(log.find("      Carrier Lost ..."), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Line, LineHangUpDuringHugeScreen,
                         ::testing::Values(drop_case{"Com1Pty", line_kind::com1_pty, false},
                                           drop_case{"Socket", line_kind::socket_fd, false}),
                         [](const ::testing::TestParamInfo<drop_case>& info) { return std::string(info.param.name); });

}  // namespace
