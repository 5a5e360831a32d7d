// The driver on real endpoints: a pseudo-terminal pair (the test is the caller on the
// master) and a socket pair; raw mode and its restore, hang-up without spinning, signals.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "lintel/control/kit_reset.h"
#include "lintel/serial/com_driver.h"
#include "lintel/support/caller_record.h"
#include "lintel/support/give_up_time.h"
#include "lintel/terminal/output.h"
#include "platform/fakes/fake_door_stdio.h"
#include "platform/host_clock.h"
#include "platform/host_env.h"
#include "platform/host_line.h"
#include "platform/host_process.h"
#include "platform/host_stdio.h"
#include "platform/host_wait.h"

namespace {

double cpu_seconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double wall_seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Reads from fd until want bytes came or two seconds passed.
std::string read_from(int fd, size_t want) {
    std::string got;
    double until = wall_seconds() + 2.0;
    while (got.size() < want && wall_seconds() < until) {
        pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char buf[512];
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, size_t(n));
    }
    return got;
}

void write_all(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        ASSERT_GT(n, 0);
        done += size_t(n);
    }
}

// Reads what the door receives until want bytes came or two seconds passed.
std::string door_reads(size_t want) {
    std::string got;
    double until = wall_seconds() + 2.0;
    while (got.size() < want && wall_seconds() < until) {
        if (com_char_ready()) got.push_back(char(com_read_char()));
        else give_up_time();
    }
    return got;
}

class ComLine : public ::testing::Test {
protected:
    int master = -1;
    int slave = -1;
    termios found{};

    void SetUp() override {
        reset_kit_records();  // the real line, clock and wait: the line is a pty
        host_door_stdio_use_fake();
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        ASSERT_EQ(tcgetattr(slave, &found), 0);
        host_env_override("LINTEL_COM1", ttyname(slave));
        caller.local_login = false;
        caller.com_port = 1;
    }
    void TearDown() override {
        com_close();
        reset_host_line();
        reset_host_wait();
        reset_host_env();
        reset_host_process();
        if (master >= 0) close(master);
        if (slave >= 0) close(slave);
    }
    void open_port(bool bios) {
        caller.bios_method = bios;
        com_open();
        ASSERT_TRUE(com_driver.line_open);
    }
};

TEST_F(ComLine, AllByteValuesPassBothWaysAndTheModeIsGivenBack) {
    open_port(true);
    termios raw{};
    ASSERT_EQ(tcgetattr(slave, &raw), 0);
    EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(cfgetospeed(&raw), cfgetospeed(&found));  // the speed stays as found

    std::string every(256, '\0');
    for (int i = 0; i < 256; i++) every[size_t(i)] = char(i);
    write_all(master, every);
    // The BIOS method takes every byte as it is, but for 227, the code of a call that ended.
    std::string received = every;
    received.erase(227, 1);
    EXPECT_EQ(door_reads(256), received);
    com_send(std::string_view(every).substr(0, 255));
    com_send(std::string_view(every).substr(255));
    com_flush();
    EXPECT_EQ(read_from(master, 256), every);

    com_close();
    termios back{};
    ASSERT_EQ(tcgetattr(slave, &back), 0);
    EXPECT_EQ(back.c_lflag, found.c_lflag);
    EXPECT_EQ(back.c_iflag, found.c_iflag);
    EXPECT_EQ(back.c_oflag, found.c_oflag);
    EXPECT_EQ(back.c_cflag, found.c_cflag);
}

TEST_F(ComLine, RestoreRunsOnTheWayOut) {
    open_port(false);
    host_run_restores();  // what host_exit and the fatal-signal handler do
    termios back{};
    ASSERT_EQ(tcgetattr(slave, &back), 0);
    EXPECT_EQ(back.c_lflag, found.c_lflag);
}

TEST_F(ComLine, InterruptMethodEchoesAndSeesAKeyAtOnce) {
    open_port(false);
    // An idle wait blocks: five waits take about half a second and almost no CPU.
    double cpu = cpu_seconds(), wall = wall_seconds();
    for (int i = 0; i < 5; i++) give_up_time();
    EXPECT_GE(wall_seconds() - wall, 0.4);
    EXPECT_LT(cpu_seconds() - cpu, 0.05);

    write_all(master, "k");
    wall = wall_seconds();
    give_up_time();
    EXPECT_LT(wall_seconds() - wall, 0.08);  // the byte ends the wait, not the 100 ms time-out
    ASSERT_TRUE(com_char_ready());
    EXPECT_EQ(com_read_char(), 'k');

    std::string long_text;
    for (int i = 0; i < 20; i++) long_text += std::string(100, char('a' + i));
    for (size_t at = 0; at < long_text.size(); at += 200) com_send(long_text.substr(at, 200));
    com_flush();
    EXPECT_EQ(read_from(master, long_text.size()), long_text);
}

TEST_F(ComLine, HangUpOfTheCallerIsCarrierLossWithoutSpinning) {
    open_port(false);
    ASSERT_TRUE(com_carrier());
    close(master);
    master = -1;
    double cpu = cpu_seconds(), wall = wall_seconds();
    give_up_time();
    EXPECT_LT(wall_seconds() - wall, 0.05);  // the hang-up ends the wait, not its time-out
    while (wall_seconds() - wall < 0.5) give_up_time();
    EXPECT_LT(cpu_seconds() - cpu, 0.05);
    EXPECT_FALSE(com_carrier());
    EXPECT_EQ(com_read_char(), carrier_lost_code);
    // Output to a caller who is gone is dropped, and flushing it does not wait.
    com_send("nobody reads this");
    wall = wall_seconds();
    com_flush();
    EXPECT_LT(wall_seconds() - wall, 0.2);
}

// A wait that does not read the line (the sysop's shell waits like this) blocks even
// though the caller has typed something, and the bytes are still there afterwards.
TEST_F(ComLine, WaitsThatDoNotReadTheLineDoNotSpin) {
    for (bool bios : {true, false}) {
        SCOPED_TRACE(bios ? "BIOS" : "interrupt");
        TearDown();
        SetUp();
        open_port(bios);
        write_all(master, "ab");
        double cpu = cpu_seconds(), wall = wall_seconds();
        int waits = 0;
        while (wall_seconds() - wall < 0.5) {
            com_pump(100);
            waits++;
        }
        EXPECT_LT(waits, 10);
        EXPECT_LT(cpu_seconds() - cpu, 0.05);
        EXPECT_EQ(door_reads(2), "ab");
    }
}

// A caller who pauses with XOFF while a local key waits unread: the wait for output blocks, and
// ends after the stall limit (the short one, as the door has been told to end).
TEST_F(ComLine, StalledOutputWaitsWithoutSpinningWhileALocalKeyWaits) {
    open_port(false);
    write_all(master, "\x13");
    host_wait_watch(host_wait_keyboard_slot, -1, [] { return true; });
    host_signal_hangup_for_test();
    com_send("paused");
    double cpu = cpu_seconds(), wall = wall_seconds();
    com_flush();
    EXPECT_GE(wall_seconds() - wall, com_ending_stall_limit_ms / 1000.0 - 0.2);
    EXPECT_LT(wall_seconds() - wall, com_ending_stall_limit_ms / 1000.0 + 1.0);
    EXPECT_LT(cpu_seconds() - cpu, 0.1);
    EXPECT_EQ(com_driver.transmit.count, 0);
}

// A caller who sends bytes that the line's filters swallow and goes away at once: both
// methods take all of them and see the hang-up at once, and no wait sleeps out its time.
TEST_F(ComLine, HangUpBehindSwallowedBytesIsSeenAtOnce) {
    struct swallowed {
        const char* options;
        std::string unit;
    };
    for (const swallowed& s : {swallowed{",telnet", "\xff\xf1"}, swallowed{",utf-8", "\xff"}}) {
        for (bool bios : {true, false}) {
            SCOPED_TRACE(std::string(s.options) + (bios ? " BIOS" : " interrupt"));
            TearDown();
            SetUp();
            int pair[2];
            ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
            std::string setting = "fd:" + std::to_string(pair[0]) + s.options;
            host_env_override("LINTEL_COM1", setting.c_str());
            open_port(bios);
            std::string junk;
            for (int i = 0; i < 2000; i++) junk += s.unit;
            write_all(pair[1], junk);
            close(pair[1]);
            double wall = wall_seconds();
            while (com_carrier() && wall_seconds() - wall < 5.0) {
                uint8_t key = 0;
                if (com_char_ready()) key = com_read_char();
                EXPECT_EQ(key, 0) << "no byte gives a key";
                give_up_time();
            }
            EXPECT_FALSE(com_carrier());
            EXPECT_LT(wall_seconds() - wall, 0.2);
            com_close();
            close(pair[0]);
        }
    }
}

// More than the receive queue holds: the rest stays with the socket, waits that do not take
// keys neither spin nor read it, a hang-up still ends such a wait at once, and every byte is
// then read in order before the carrier is gone.
TEST_F(ComLine, FullReceiveQueueLeavesTheRestWithTheEndpointAndStillSeesTheHangUp) {
    for (bool bios : {true, false}) {
        SCOPED_TRACE(bios ? "BIOS" : "interrupt");
        TearDown();
        SetUp();
        int pair[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        std::string setting = "fd:" + std::to_string(pair[0]);
        host_env_override("LINTEL_COM1", setting.c_str());
        open_port(bios);
        std::string sent;
        for (int i = 0; i < 4 * com_queue_size; i++) sent += char('a' + i % 26);
        write_all(pair[1], sent);
        for (int i = 0; i < com_queue_size; i++) com_char_ready();
        ASSERT_GT(com_driver.receive.count, com_queue_size - 512);

        double cpu = cpu_seconds(), wall = wall_seconds();
        int waits = 0;
        while (wall_seconds() - wall < 0.5) {
            com_pump(100);
            waits++;
        }
        EXPECT_LT(waits, 10);
        EXPECT_LT(cpu_seconds() - cpu, 0.05);

        close(pair[1]);
        wall = wall_seconds();
        com_pump(2000);
        EXPECT_LT(wall_seconds() - wall, 0.1) << "the hang-up ends the wait";
        EXPECT_TRUE(com_carrier()) << "bytes are still to be read";
        EXPECT_EQ(door_reads(sent.size()), sent);
        EXPECT_EQ(com_read_char(), carrier_lost_code);
        EXPECT_FALSE(com_carrier());
        com_close();
        close(pair[0]);
    }
}

// Output the endpoint had no room for goes as soon as the caller makes room, while the door
// sits in its general wait with nothing more to write: the room ends the wait, not its
// time-out.
TEST_F(ComLine, LeftOutputGoesWhenRoomComesBackDuringTheWait) {
    for (bool bios : {false, true}) {
        SCOPED_TRACE(bios ? "BIOS" : "interrupt");
        TearDown();
        SetUp();
        int pair[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        int small = 4096;
        setsockopt(pair[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
        std::string setting = "fd:" + std::to_string(pair[0]);
        host_env_override("LINTEL_COM1", setting.c_str());
        open_port(bios);
        std::string text;
        for (int i = 0; i < 30000; i++) text += char('a' + i % 26);
        com_send_lines(text);  // the line's buffer takes it all; the socket only a part
        ASSERT_EQ(com_driver.transmit.count, 0);

        std::string got;
        std::atomic<bool> done{false};
        std::thread other_end([&] {
            got = read_from(pair[1], text.size());
            done = true;
            write_all(pair[1], "k");  // ends the door's last wait
        });
        double wall = wall_seconds();
        while (!done) com_pump(5000);
        other_end.join();
        EXPECT_EQ(got, text);
        EXPECT_LT(wall_seconds() - wall, 1.0);
        com_close();
        close(pair[0]);
        close(pair[1]);
    }
}

// Output held back by the caller's XOFF goes as soon as the XON arrives, while the door sits
// in its general wait: the byte that resumes it is the only thing that wakes the wait.
TEST_F(ComLine, ResumedOutputGoesAtOnceDuringTheWait) {
    open_port(false);
    write_all(master, "\x13");
    EXPECT_FALSE(com_char_ready());  // XOFF pauses output and is not queued
    com_send("resumed");
    com_pump(0);
    pollfd nothing = {master, POLLIN, 0};
    EXPECT_EQ(poll(&nothing, 1, 50), 0) << "paused output stays back";

    std::string got;
    std::atomic<bool> done{false};
    std::thread other_end([&] {
        write_all(master, "\x11");
        got = read_from(master, 7);
        done = true;
        write_all(master, "k");  // ends the door's last wait
    });
    double wall = wall_seconds();
    while (!done) com_pump(5000);
    other_end.join();
    EXPECT_EQ(got, "resumed");
    EXPECT_LT(wall_seconds() - wall, 1.0);
}

TEST_F(ComLine, HangUpSignalAndDtrEndTheCarrier) {
    open_port(false);
    ASSERT_TRUE(com_carrier());
    com_lower_dtr();  // no modem lines on a pty: lowering DTR hangs the line up
    EXPECT_FALSE(com_carrier());

    com_close();
    reset_com_driver();
    reset_host_line();
    open_port(false);
    ASSERT_TRUE(com_carrier());
    host_signal_hangup_for_test();
    EXPECT_FALSE(com_carrier());
}

TEST_F(ComLine, SocketEndpointByDescriptor) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    std::string setting = "fd:" + std::to_string(pair[0]);
    host_env_override("LINTEL_COM1", setting.c_str());
    open_port(false);
    com_send("hello");
    com_flush();
    EXPECT_EQ(read_from(pair[1], 5), "hello");
    write_all(pair[1], "hi");
    EXPECT_EQ(door_reads(2), "hi");
    close(pair[1]);  // the caller goes away
    EXPECT_EQ(com_read_char(), carrier_lost_code);
    EXPECT_FALSE(com_carrier());
    com_send("gone");  // no SIGPIPE
    com_flush();
    com_close();
    EXPECT_NE(fcntl(pair[0], F_GETFD), -1);  // an inherited descriptor stays open
    close(pair[0]);
}

TEST_F(ComLine, MissingDeviceMeansNoCarrier) {
    host_env_override("LINTEL_COM1", "/nonexistent/tty");
    caller.bios_method = false;
    com_open();
    EXPECT_FALSE(com_driver.line_open);
    EXPECT_FALSE(com_carrier());
    EXPECT_EQ(com_read_char(), carrier_lost_code);
}

}  // namespace
