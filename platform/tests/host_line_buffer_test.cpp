// The real line's transmit buffer on a socket pair and on a pty (the test is the caller):
// small writes leave together before anything blocks, also behind input that never stops,
// and a drop keeps protocol answers.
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

#include "platform/fakes/fake_clock.h"
#include "platform/host_clock.h"
#include "platform/host_env.h"
#include "platform/host_line.h"
#include "platform/host_wait.h"

namespace {

using namespace std::string_literals;

enum class endpoint { socket, pty };

// The kit's wait around the platform's: what the line holds is sent first, and the wait also
// wakes when the endpoint has room for what it refused.
bool door_waits(int timeout_ms) {
    host_line.send_left(0);
    host_wait_want_output(host_wait_line_slot, host_line.waiting_for_room() ? host_line.output_fd() : -1);
    return host_wait_for_input(timeout_ms);
}

double cpu_seconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

class HostLineBuffer : public ::testing::Test {
protected:
    int caller = -1;  // the test's end
    int door = -1;    // the door's end, inherited as fd:N

    void SetUp() override {
        reset_host_env();
        reset_host_wait();
        reset_host_line();
    }
    void TearDown() override {
        reset_host_line();
        reset_host_clock();
        reset_host_wait();
        reset_host_env();
        if (caller >= 0) close(caller);
        if (door >= 0) close(door);
    }
    void open_line(endpoint kind, const std::string& options = "") {
        if (kind == endpoint::socket) {
            int ends[2];
            ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
            caller = ends[0];
            door = ends[1];
        } else {
            ASSERT_EQ(openpty(&caller, &door, nullptr, nullptr, nullptr), 0);
            termios raw{};
            tcgetattr(caller, &raw);
            cfmakeraw(&raw);
            tcsetattr(caller, TCSANOW, &raw);
        }
        std::string value = "fd:" + std::to_string(door) + options;
        host_env_override("LINTEL_COM1", value.c_str());
        ASSERT_TRUE(host_line.open(1));
    }
    void door_writes(const std::string& bytes) {
        ASSERT_EQ(host_line.write(reinterpret_cast<const uint8_t*>(bytes.data()), int(bytes.size())), int(bytes.size()));
    }
    // What the caller can read now, or within wait_ms for the first byte.
    std::string received(int wait_ms) {
        std::string got;
        pollfd p = {caller, POLLIN, 0};
        while (poll(&p, 1, got.empty() ? wait_ms : 20) > 0 && (p.revents & POLLIN)) {
            char buf[65536];
            ssize_t n = read(caller, buf, sizeof buf);
            if (n <= 0) break;
            got.append(buf, size_t(n));
        }
        return got;
    }
};

// Many small writes (more than the buffer holds) arrive whole and in order while the door
// waits, or once it hangs up or closes; a write alone sends nothing while the buffer has room.
TEST_F(HostLineBuffer, SmallWritesLeaveTogetherBeforeAnythingBlocks) {
    const struct {
        const char* name;
        void (*then)();
        bool again;  // a wait is repeated while the caller reads; the others drain by themselves
    } points[] = {
        {"door's wait", [] { door_waits(20); }, true},
        {"sleep", [] { host_sleep_ms(20); }, true},
        {"wait_readable", [] { host_line.wait_readable(20); }, true},
        {"DTR lowered", [] { host_line.set_dtr(false); }, false},
        {"close", [] { host_line.close(); }, false},
    };
    for (endpoint kind : {endpoint::socket, endpoint::pty}) {
        for (const auto& point : points) {
            SCOPED_TRACE(std::string(point.name) + (kind == endpoint::pty ? " on a pty" : " on a socket"));
            open_line(kind);
            door_writes("first ");
            EXPECT_EQ(received(0), "");
            std::string sent = "first ";
            for (int i = 0; i < 6400; i++) {  // a little more than the buffer holds
                std::string text = "line " + std::to_string(i) + "\r\n";
                door_writes(text);
                sent += text;
            }
            std::string got;
            std::atomic<bool> done{false};
            std::thread other_end([&] {
                auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
                while (got.size() < sent.size() && std::chrono::steady_clock::now() < until) got += received(100);
                done = true;
            });
            point.then();
            while (point.again && !done) point.then();
            other_end.join();
            EXPECT_EQ(got, sent);
            reset_host_line();
            close(caller);
            close(door);
            caller = door = -1;
        }
    }
}

// A caller whose bytes never stop (keys, or bytes the filters swallow) keeps the door from
// ever waiting: its reads send what it wrote once that has been left a moment, though a read
// does not cost a write each time.
TEST_F(HostLineBuffer, OutputLeavesWhileInputNeverStops) {
    const struct {
        const char* options;
        std::string unit;
    } cases[] = {{"", "k"}, {",utf-8", "\xff"}, {",telnet", "\xff\xf1"}, {",auto", "\x1b[1;2R"}};
    host_clock_use_fake(host_date_time());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        int ends[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
        caller = ends[0];
        door = ends[1];
        // No window or terminal type; the probe's answers, and more of them in the stream.
        std::string first = std::string(c.options) == ",telnet" ? "\xff\xfc\x1f\xff\xfc\x18" : c.unit + c.unit;
        ASSERT_EQ(write(caller, first.data(), first.size()), ssize_t(first.size()));
        std::string value = "fd:" + std::to_string(door) + c.options;
        host_env_override("LINTEL_COM1", value.c_str());
        ASSERT_TRUE(host_line.open(1));
        received(50);  // telnet's offers, the probe
        door_writes("title");
        auto caller_sends_and_door_reads = [&] {
            ASSERT_EQ(write(caller, c.unit.data(), c.unit.size()), ssize_t(c.unit.size()));
            uint8_t buf[16];
            host_line.read(buf, sizeof buf);
        };
        for (int i = 0; i < 3; i++) caller_sends_and_door_reads();
        host_clock_advance(19);
        caller_sends_and_door_reads();
        EXPECT_EQ(received(0), "");
        host_clock_advance(1);
        caller_sends_and_door_reads();
        EXPECT_EQ(received(1000), "title");
        reset_host_line();
        close(caller);
        close(door);
        caller = door = -1;
    }
}

// The door's wait sends before it blocks: the caller sees the echo while the wait is still
// blocked, and its answer ends the wait.
TEST_F(HostLineBuffer, EchoLeavesBeforeTheWaitBlocks) {
    for (endpoint kind : {endpoint::socket, endpoint::pty}) {
        SCOPED_TRACE(kind == endpoint::pty ? "pty" : "socket");
        open_line(kind);
        host_wait_watch(host_wait_line_slot, host_line.input_fd(), nullptr);
        door_writes("k");
        std::atomic<bool> seen{false};
        std::thread other_end([&] {
            if (received(2000) == "k") seen = true;
            ssize_t n = write(caller, "x", 1);  // ends the door's wait in either case
            (void)n;
        });
        auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(door_waits(5000));
        auto waited = std::chrono::steady_clock::now() - start;
        other_end.join();
        EXPECT_TRUE(seen);
        EXPECT_LT(waited, std::chrono::milliseconds(1500));
        reset_host_wait();
        reset_host_line();
        close(caller);
        close(door);
        caller = door = -1;
    }
}

// A drop takes the door's unsent bytes; the telnet answer owed meanwhile still goes.
TEST_F(HostLineBuffer, DropKeepsTelnetAnswers) {
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    caller = ends[0];
    door = ends[1];
    ASSERT_EQ(write(caller, "\xff\xfc\x1f\xff\xfc\x18", 6), 6);  // no window or type: the open does not wait
    std::string value = "fd:" + std::to_string(door) + ",telnet";
    host_env_override("LINTEL_COM1", value.c_str());
    ASSERT_TRUE(host_line.open(1));
    received(1000);  // the offers
    ASSERT_EQ(write(caller, "\xff\xfd\x18" "k", 4), 4);  // DO TTYPE, refused
    ASSERT_TRUE(host_line.wait_readable(1000));
    door_writes("dropped \xff text");
    std::string typed;
    for (int reads = 0; typed.empty() && reads < 10; reads++) {
        uint8_t buf[16];
        typed.append(reinterpret_cast<char*>(buf), size_t(host_line.read(buf, sizeof buf)));
    }
    EXPECT_EQ(typed, "k");
    host_line.drop_output();
    door_writes("kept");
    host_line.send_left(0);
    EXPECT_EQ(received(1000), "\xff\xfc\x18" "kept"s);
}

// While the caller has paused output the door's waits and sleeps send nothing of the buffer
// (without spinning on a line with room); resuming sends it at the next wait, and a hang-up
// sends it even while paused.
TEST_F(HostLineBuffer, PausedOutputWaitsForTheResumeOrTheHangUp) {
    for (bool hang_up : {false, true}) {
        SCOPED_TRACE(hang_up ? "hang-up" : "resume");
        open_line(endpoint::socket);
        door_writes("paused text");
        host_line.pause_output(true);
        double cpu = cpu_seconds();
        auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(door_waits(200));
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
        host_sleep_ms(200);
        EXPECT_LT(cpu_seconds() - cpu, 0.1);
        EXPECT_EQ(received(0), "");
        if (hang_up) {
            host_line.set_dtr(false);
        } else {
            host_line.pause_output(false);
            door_waits(0);
        }
        EXPECT_EQ(received(1000), "paused text");
        reset_host_wait();
        reset_host_line();
        close(caller);
        close(door);
        caller = door = -1;
    }
}

}  // namespace
