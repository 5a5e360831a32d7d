// The options of LINTEL_COMn on a real endpoint: the setting taken apart, a wrong one
// refused with its reason, and telnet with utf-8 on a socket pair (the test is the caller).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "platform/host_env.h"
#include "platform/host_line.h"
#include "platform/host_wait.h"

namespace {

using namespace std::string_literals;

TEST(HostLineSetting, EndpointAndOptions) {
    const std::string list = " (the options are telnet, telnet=passive, utf-8, cp437, auto and can=^)";
    const struct {
        const char* value;
        bool ok;
        const char* endpoint;
        bool telnet, passive, utf8, charset_auto;
        std::string error;
    } cases[] = {
        {"", true, "", false, false, false, false, ""},
        {"stdio", true, "stdio", false, false, false, false, ""},
        {"stdio,telnet", true, "stdio", true, false, false, false, ""},
        {"fd:3,telnet,utf-8", true, "fd:3", true, false, true, false, ""},
        {"/dev/ttyUSB0,utf-8", true, "/dev/ttyUSB0", false, false, true, false, ""},
        {"fd:3,utf-8,telnet,telnet", true, "fd:3", true, false, true, false, ""},
        {"/dev/ttyS0,cp437", true, "/dev/ttyS0", false, false, false, false, ""},
        {"fd:5,telnet=passive,auto", true, "fd:5", true, true, false, true, ""},
        {"stdio,auto", true, "stdio", false, false, false, true, ""},
        // The sysop's charset wins over a helper's auto, in either order.
        {"fd:5,telnet=passive,auto,utf-8", true, "fd:5", true, true, true, false, ""},
        {"fd:5,cp437,auto", true, "fd:5", false, false, false, false, ""},
        {"stdio,vt100", false, "", false, false, false, false, "LINTEL_COM2: unknown option \"vt100\"" + list},
        {"stdio,telnet,", false, "", false, false, false, false, "LINTEL_COM2: unknown option \"\"" + list},
        {"stdio,UTF8", false, "", false, false, false, false, "LINTEL_COM2: unknown option \"UTF8\"" + list},
        {"stdio,telnet=PASSIVE", false, "", false, false, false, false,
         "LINTEL_COM2: unknown option \"telnet=PASSIVE\"" + list},
        {"stdio,utf-8,cp437", false, "", false, false, false, false,
         "LINTEL_COM2: options \"utf-8\" and \"cp437\" cannot both be given"},
        {"stdio,telnet=passive,telnet", false, "", false, false, false, false,
         "LINTEL_COM2: options \"telnet\" and \"telnet=passive\" cannot both be given"},
    };
    int n = 0;
    for (const auto& c : cases) {
        n++;
        host_line_setting setting;
        std::string error;
        ASSERT_EQ(host_line_parse_setting("LINTEL_COM2", c.value, &setting, &error), c.ok) << "case " << n;
        if (c.ok) {
            EXPECT_EQ(setting.endpoint, c.endpoint) << "case " << n;
            EXPECT_EQ(setting.telnet, c.telnet) << "case " << n;
            EXPECT_EQ(setting.telnet_passive, c.passive) << "case " << n;
            EXPECT_EQ(setting.utf8, c.utf8) << "case " << n;
            EXPECT_EQ(setting.charset_auto, c.charset_auto) << "case " << n;
        } else {
            EXPECT_EQ(error, c.error) << "case " << n;
        }
    }
}

class HostLineOptions : public ::testing::Test {
protected:
    int caller = -1;  // the test's end
    int door = -1;    // the door's end, inherited as fd:N

    void SetUp() override {
        reset_host_env();
        reset_host_wait();
        reset_host_line();
        int ends[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
        caller = ends[0];
        door = ends[1];
    }
    void TearDown() override {
        reset_host_line();
        reset_host_wait();
        reset_host_env();
        if (caller >= 0) close(caller);
        if (door >= 0) close(door);
    }
    void open_with(const std::string& options) {
        std::string value = "fd:" + std::to_string(door) + options;
        host_env_override("LINTEL_COM1", value.c_str());
        ASSERT_TRUE(host_line.open(1));
    }
    void send(const std::string& bytes) { ASSERT_EQ(write(caller, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
    // What the caller has been sent so far (waits up to a second for the first byte).
    std::string received(int wait_ms = 1000) {
        std::string got;
        pollfd p = {caller, POLLIN, 0};
        while (poll(&p, 1, got.empty() ? wait_ms : 50) > 0) {
            char buf[65536];
            ssize_t n = read(caller, buf, sizeof buf);
            if (n <= 0) break;
            got.append(buf, size_t(n));
        }
        return got;
    }
    // What the door reads, until want bytes came or the line stays quiet.
    std::string door_reads(size_t want, int quiet_ms = 500) {
        std::string got;
        while (got.size() < want && host_line.wait_readable(quiet_ms)) {
            uint8_t buf[512];
            int n = host_line.read(buf, sizeof buf);
            got.append(reinterpret_cast<char*>(buf), size_t(n));
        }
        return got;
    }
    // The door writes, then has the line send what it holds, as before a wait.
    void door_writes(const std::string& bytes) {
        ASSERT_EQ(host_line.write(reinterpret_cast<const uint8_t*>(bytes.data()), int(bytes.size())), int(bytes.size()));
        host_line.send_left(0);
    }
};

// The kit reports the reason as a start-up error.
TEST_F(HostLineOptions, AWrongOptionKeepsTheLineShutWithTheReason) {
    host_env_override("LINTEL_COM1", "stdio,telnett");
    EXPECT_FALSE(host_line.open(1));
    EXPECT_FALSE(host_line.carrier());
    EXPECT_TRUE(host_line_on_stdio(1));  // the caller's terminal never becomes the console
    EXPECT_EQ(std::string(host_line.open_error()),
              "LINTEL_COM1: unknown option \"telnett\" (the options are telnet, telnet=passive, utf-8, cp437, auto and can=^)");
}

TEST_F(HostLineOptions, TelnetWithUtf8BothWays) {
    // The client answers the offers and reports its window before the door reads anything.
    send("\xff\xfd\x01\xff\xfd\x03\xff\xfb\x03\xff\xfd\x00\xff\xfb\x00\xff\xfb\x1f\xff\xfc\x18"
         "\xff\xfa\x1f\x00\x84\x00\x32\xff\xf0"
         "\xc3\xa9t\xc3\xa9\r\x00"s);
    std::string value = "fd:" + std::to_string(door) + ",telnet,utf-8";
    host_env_override("LINTEL_COM1", value.c_str());
    ASSERT_TRUE(host_line.open(1));
    EXPECT_EQ(received(), "\xff\xfb\x01\xff\xfb\x03\xff\xfd\x03\xff\xfb\x00\xff\xfd\x00\xff\xfd\x1f\xff\xfd\x18"s);
    EXPECT_EQ(host_line.caller_rows(), 50);
    EXPECT_EQ(door_reads(4), "\x82t\x82\r");

    door_writes("\xc9\xcd\xbb\xff\x1b[2J\x18");
    EXPECT_EQ(received(), "╔═╗\u00a0\x1b[2J\x1b[H\u2191");

    // A request is refused once; the caller's IAC IAC is byte 255, which is not UTF-8.
    send("\xff\xfd\x18\xff\xff" "ok");
    EXPECT_EQ(door_reads(2), "ok");
    EXPECT_EQ(received(), "\xff\xfc\x18");
}

TEST_F(HostLineOptions, TelnetAloneDoubles255AndTheRawLineIsUntouched) {
    std::string every;
    for (int b = 0; b < 256; b++) every += char(b);
    send("\xff\xfc\x1f\xff\xfc\x18");  // no window: the open does not wait for one
    open_with(",telnet");
    EXPECT_EQ(host_line.caller_rows(), 0);
    received();
    door_writes(every);
    EXPECT_EQ(received(), every + "\xff");
    host_line.close();

    open_with("");
    EXPECT_EQ(received(200), "");  // no offers on a raw line
    door_writes(every);
    EXPECT_EQ(received(), every);
    send(every);
    EXPECT_EQ(door_reads(256), every);
}

TEST_F(HostLineOptions, AScreenClearHomesTheCursorOnEveryLine) {
    for (std::string options : {"", ",cp437", ",telnet", ",utf-8", ",telnet,utf-8"}) {
        if (options.find("telnet") != std::string::npos) send("\xff\xfc\x1f\xff\xfc\x18");  // no window
        open_with(options);
        received(50);
        door_writes("x\x1b[2Jy\x1b[2");
        door_writes("J");
        EXPECT_EQ(received(), "x\x1b[2J\x1b[Hy\x1b[2J\x1b[H") << options;
        host_line.close();
    }
}

// can=^ (what auto found, passed on by a helper that asked the terminal first): CAN goes out
// as ^ on a code page 437 line, so the BS after it rubs out the ^; utf-8 shows its glyph.
TEST_F(HostLineOptions, CanCaretGivesCanAVisibleStandIn) {
    const struct {
        const char* options;
        const char* caller_sees;
    } cases[] = {{",cp437,can=^", "a^\bb\xc9"}, {",can=^", "a^\bb\xc9"}, {",utf-8,can=^", "a\u2191\bb\u2554"},
                 {",cp437", "a\x18\bb\xc9"}};
    for (const auto& c : cases) {
        open_with(c.options);
        received(50);
        door_writes("a\x18\bb\xc9");
        EXPECT_EQ(received(), c.caller_sees) << c.options;
        host_line.close();
    }
}

// A host's socket that may carry plain bytes: not one byte goes unasked, the client's
// commands are answered and removed.
TEST_F(HostLineOptions, PassiveTelnetSendsNothingUnasked) {
    open_with(",telnet=passive");
    EXPECT_EQ(received(200), "");
    EXPECT_STREQ(host_line.terminal(), "terminal cp437 (default)");
    send("\xff\xfd\x01hi\n\xff\xf6" "a\r\x00"s);
    EXPECT_EQ(door_reads(4), "hi\ra\r");
    EXPECT_EQ(received(), "\xff\xfb\x01");
    door_writes("\xff\x1b[2J");
    EXPECT_EQ(received(), "\xff\xff\x1b[2J\x1b[H");
}

// The auto charset: the terminal's answers (sent here ahead of the request, as a fast
// terminal's would arrive) decide how the door's bytes go out; what was typed meanwhile is
// kept, decoded as the terminal sent it; the probe is rubbed out.
TEST_F(HostLineOptions, AutoSpeaksWhatTheTerminalAnswered) {
    const std::string probe = "\r\xC3\xA9\x1b[6n\x18\x1b[6n";
    const struct {
        const char* options;
        std::string terminal_sends, typed, rub_out, door_sends, caller_sees, terminal;
    } cases[] = {
        {",auto", "\x1b[1;2R\x1b[1;2R", "\xc3\xa9", "\r \r", "\xc9\x18", "\u2554\u2191", "terminal utf-8"},
        {",auto", "\x1b[7;3R\x1b[7;4R", "\x82", "\r   \r", "\xc9\x18", "\xc9\x18", "terminal cp437"},
        {",auto", "\x1b[7;3R\x1b[7;3R", "\x82", "\r  \r", "\xc9\x18", "\xc9^", "terminal cp437, CAN as ^"},
        {",telnet=passive,auto", "\xff\xfd\x03\x1b[1;2R\x1b[1;2R", "\xc3\xa9", "\xff\xfb\x03\r \r", "\xc9\xff",
         "\u2554\u00a0", "terminal utf-8"},
        // The sysop's charset wins: nothing is asked.
        {",auto,cp437", "", "\x82", "", "\xc9\x18", "\xc9\x18", "terminal cp437 (set)"},
    };
    for (const auto& c : cases) {
        send("k" + c.terminal_sends + c.typed);
        open_with(c.options);
        std::string asked = std::string(c.options).find("cp437") == std::string::npos ? probe : "";
        EXPECT_EQ(received(), asked + c.rub_out) << c.options << " " << c.terminal;
        EXPECT_EQ(door_reads(2), "k\x82") << c.terminal;
        EXPECT_STREQ(host_line.terminal(), c.terminal.c_str());
        door_writes(c.door_sends);
        EXPECT_EQ(received(), c.caller_sees) << c.terminal;
        host_line.close();
    }
}

// Every line that names an option says what it speaks and whether the charset was named; a
// line without options names nothing (its logs stay as they were).
TEST_F(HostLineOptions, TheLineNamesItsTerminalWhenItNamesAnyOption) {
    const struct {
        const char* options;
        const char* terminal;
    } cases[] = {
        {"", ""},
        {",cp437", "terminal cp437 (set)"},
        {",utf-8", "terminal utf-8 (set)"},
        {",can=^", "terminal cp437 (default), CAN as ^"},
        {",cp437,can=^", "terminal cp437 (set), CAN as ^"},
        {",telnet=passive", "terminal cp437 (default)"},
        {",telnet=passive,cp437", "terminal cp437 (set)"},
    };
    for (const auto& c : cases) {
        open_with(c.options);
        EXPECT_STREQ(host_line.terminal(), c.terminal) << c.options;
        host_line.close();
    }
}

// Output the socket did not take is queued by the line; a wait that sends what is left and
// wakes when the line has room sends it as the caller reads, also when the door writes
// nothing more.
TEST_F(HostLineOptions, QueuedOutputIsSentByTheDoorsWait) {
    int small = 4096;
    setsockopt(door, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    setsockopt(caller, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    open_with(",utf-8");
    std::string screen(3000, '\xb1');  // every byte three bytes of UTF-8
    door_writes(screen);
    std::string got = received();
    ASSERT_LT(got.size(), 9000u);  // the socket took part; the rest is held
    for (int round = 0; round < 200 && got.size() < 9000; round++) {
        host_wait_want_output(host_wait_line_slot, host_line.waiting_for_room() ? host_line.output_fd() : -1);
        host_wait_for_input(20);
        host_line.send_left(0);
        got += received(0);
    }
    EXPECT_FALSE(host_line.waiting_for_room());
    ASSERT_EQ(got.size(), 9000u);
    EXPECT_EQ(got.substr(0, 3), "\u2592");
}

TEST_F(HostLineOptions, AnEndlessSubnegotiationNeverReachesTheDoor) {
    send("\xff\xfc\x1f\xff\xfc\x18");
    open_with(",telnet");
    send("\xff\xfa\x18");
    std::string flood(4096, 'x');
    for (int i = 0; i < 16; i++) send(flood);
    EXPECT_EQ(door_reads(1), "");
    send("\xff\xf0" "y");
    EXPECT_EQ(door_reads(1), "y");
}

// A client that floods requests and never reads: the door keeps reading, and what it holds
// of its answers stays bounded.
TEST_F(HostLineOptions, AFloodOfRequestsKeepsTheDoorReadingWithItsAnswersBounded) {
    int small = 4096;
    setsockopt(door, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    setsockopt(caller, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    send("\xff\xfc\x1f\xff\xfc\x18");
    open_with(",telnet");
    std::string requests;
    for (int i = 0; i < 1000; i++) requests += "\xff\xfd\x18";  // DO TTYPE, refused each time
    for (int round = 0; round < 50; round++) {
        send(requests);
        EXPECT_EQ(door_reads(1, 20), "");
    }
    send("ok");
    EXPECT_EQ(door_reads(2), "ok");
    size_t answered = received().size();
    EXPECT_GT(answered, 0u);
    EXPECT_LT(answered, 100000u);  // 150000 bytes of answers were owed
}

}  // namespace
