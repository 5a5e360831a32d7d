// The caller's bytes on their way in, end to end on the real door: a hang-up behind input
// that the line's filters swallow, a stream of probe answers that never stops, and more input
// than the receive queue holds.
#include <gtest/gtest.h>

#include <poll.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "tests/e2e/line_run.h"

namespace {

// Writes bytes to the caller's end while reading what the door sends meanwhile, so that
// neither side waits for the other.
void send_while_reading(pty_process& p, const std::string& bytes) {
    int flags = fcntl(p.master_fd, F_GETFL);
    fcntl(p.master_fd, F_SETFL, flags | O_NONBLOCK);
    size_t off = 0;
    while (off < bytes.size()) {
        pollfd f = {p.master_fd, POLLIN | POLLOUT, 0};
        if (poll(&f, 1, 10000) <= 0) break;
        if (f.revents & POLLIN) {
            char buf[65536];
            ssize_t n = read(p.master_fd, buf, sizeof buf);
            if (n > 0) p.seen.append(buf, size_t(n));
        }
        if (f.revents & POLLOUT) {
            ssize_t n = write(p.master_fd, bytes.data() + off, bytes.size() - off);
            if (n > 0) off += size_t(n);
        }
        if ((f.revents & (POLLHUP | POLLERR)) && !(f.revents & POLLIN)) break;
    }
    fcntl(p.master_fd, F_SETFL, flags);
}

// ---------------------------------------------------------------- hang-ups behind swallowed input

enum class hang_up_by { close_line, reset };

struct swallowed_case {
    const char* name;
    line_kind kind;
    const char* method;   // RZ.CNF line 1
    const char* options;  // after LINTEL_COM1's endpoint
    hang_up_by how;
};

void PrintTo(const swallowed_case& c, std::ostream* os) { *os << c.name; }

class LineSwallowedInput : public LineRun, public ::testing::WithParamInterface<swallowed_case> {};

// The caller sends 500 units that give no key (telnet NOPs, invalid UTF-8) and goes away at
// once: the door ends the call as on any hang-up, without reading them a wait at a time.
TEST_P(LineSwallowedInput, SlowAHangUpBehindThemEndsTheCallWithinTwoSeconds) {
    const swallowed_case& c = GetParam();
    site.config[0] = c.method;
    site.caller.connect_speed = site.caller.port_speed;  // the hang-up waits 500 ms, not 5 s
    write_site();
    line_options = c.options;
    ASSERT_TRUE(start(c.kind));
    wait(kEnterText);
    pty_drain(door, 200);  // the door waits for a key

    std::string unit = std::string(c.options) == ",telnet" ? "\xff\xf1" : "\xff";
    std::string junk;
    for (int i = 0; i < 500; i++) junk += unit;
    send(junk);
    auto gone_at = std::chrono::steady_clock::now();
    if (c.how == hang_up_by::reset) {
        linger no_linger = {1, 0};
        setsockopt(door.master_fd, SOL_SOCKET, SO_LINGER, &no_linger, sizeof no_linger);
    }
    pty_hang_up(door);
    EXPECT_EQ(pty_wait_exit(door, 20000), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - gone_at, std::chrono::milliseconds(2500));
    std::string log = site.caller_log();
    EXPECT_NE(log.find("      Carrier Lost ..."), std::string::npos) << log;
    EXPECT_NE(log.find(" JOHN SMITH Off Abnormally"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Line, LineSwallowedInput,
    ::testing::Values(
        swallowed_case{"TcpResetBiosTelnet", line_kind::tcp_fd, "BIOS", ",telnet", hang_up_by::reset},
        swallowed_case{"TcpResetBiosUtf8", line_kind::tcp_fd, "BIOS", ",utf-8", hang_up_by::reset},
        swallowed_case{"TcpResetInterruptTelnet", line_kind::tcp_fd, "INTERRUPT", ",telnet", hang_up_by::reset},
        swallowed_case{"TcpResetInterruptUtf8", line_kind::tcp_fd, "INTERRUPT", ",utf-8", hang_up_by::reset},
        swallowed_case{"SocketBiosTelnet", line_kind::socket_fd, "BIOS", ",telnet", hang_up_by::close_line},
        swallowed_case{"SocketInterruptUtf8", line_kind::socket_fd, "INTERRUPT", ",utf-8", hang_up_by::close_line},
        swallowed_case{"Com1PtyBiosUtf8", line_kind::com1_pty, "BIOS", ",utf-8", hang_up_by::close_line},
        swallowed_case{"StdioPtyInterruptTelnet", line_kind::stdio_pty, "INTERRUPT", ",telnet",
                       hang_up_by::close_line}),
    [](const ::testing::TestParamInfo<swallowed_case>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- a stream that never stops

struct stream_case {
    const char* name;
    const char* method;
    const char* options;
    int title_within_ms;  // the probe's time-out, or the telnet window's
};

void PrintTo(const stream_case& c, std::ostream* os) { *os << c.name; }

class LineEndlessAnswers : public LineRun, public ::testing::WithParamInterface<stream_case> {};

// From the connect on, the terminal answers the cursor-position request over and over and
// never stops: the door still starts within its time-out, shows the title, and takes the
// Enter typed in the middle of the stream.
TEST_P(LineEndlessAnswers, SlowTheDoorStartsAndTakesTheEnter) {
    const stream_case& c = GetParam();
    site.config[0] = c.method;
    write_site();
    line_options = c.options;
    std::string answers;
    for (int i = 0; i < 100; i++) answers += "\x1b[1;2R";
    std::atomic<bool> enter_due{false}, stop{false};
    auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(start(line_kind::socket_fd));
    int fd = door.master_fd;
    std::thread terminal([&] {
        while (!stop) {
            pollfd p = {fd, POLLOUT, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            if (enter_due.exchange(false)) {
                if (::send(fd, "\r", 1, MSG_DONTWAIT) != 1) enter_due = true;
                continue;
            }
            if (::send(fd, answers.data(), answers.size(), MSG_DONTWAIT) < 0 && errno != EAGAIN) break;
        }
    });
    wait(kEnterText, 5000);
    auto title_ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    enter_due = true;
    wait("Do you need help?", 5000);
    stop = true;
    terminal.join();
    EXPECT_LT(title_ms.count(), c.title_within_ms + 1000);
}

INSTANTIATE_TEST_SUITE_P(Line, LineEndlessAnswers,
                         ::testing::Values(stream_case{"BiosAuto", "BIOS", ",auto", 250},
                                           stream_case{"InterruptTelnetAuto", "INTERRUPT", ",telnet,auto", 500}),
                         [](const ::testing::TestParamInfo<stream_case>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- more input than the queue holds

// What the caller's screen shows of typed text: colour codes and rub-outs taken out.
std::string echoed_text(std::string shown) {
    std::string text;
    for (size_t i = 0; i < shown.size(); i++) {
        if (shown.compare(i, kRubOut.size(), kRubOut) == 0) {
            i += kRubOut.size() - 1;
        } else if (shown[i] == '\x1b') {
            while (i < shown.size() && shown[i] != 'm') i++;
        } else {
            text += shown[i];
        }
    }
    return text;
}

struct long_input_case {
    const char* name;
    line_kind kind;
    const char* method;
    size_t size;  // bytes the caller sends before Enter
};

void PrintTo(const long_input_case& c, std::ostream* os) { *os << c.name; }

class LineLongInput : public LineRun, public ::testing::WithParamInterface<long_input_case> {};

// The caller pastes far more than the receive queue holds at a one-character prompt, each
// letter rubbed out again, then Enter: every letter is echoed in order and the Enter is
// answered (10 MB in a few seconds: the echoes of a paste leave in large writes).
TEST_P(LineLongInput, EveryByteIsTakenInOrderAndTheEnterAnswered) {
    const long_input_case& c = GetParam();
    site.config[0] = c.method;
    write_site();
    ASSERT_TRUE(start(c.kind));
    answer(kEnterText, "");
    const std::string prompt = "Do you need help?  (y/N) ";
    wait(prompt);
    std::string paste, letters;
    for (size_t i = 0; paste.size() < c.size; i++) {
        char letter = char('a' + i % 26);
        paste += letter;
        paste += '\b';
        letters += letter;
    }
    size_t from = door.seen.size();
    send_while_reading(door, paste + "\r");
    wait("Enter your first letter", 120000);
    std::string shown = door.seen.substr(from);
    std::string text = echoed_text(shown.substr(0, shown.find(kClear)));
    ASSERT_GE(text.size(), letters.size());
    EXPECT_TRUE(text.compare(0, letters.size(), letters) == 0) << "the letters came out of order or were lost";
    EXPECT_EQ(visible(text.substr(letters.size())), "") << "nothing else was echoed";
}

INSTANTIATE_TEST_SUITE_P(
    Line, LineLongInput,
    ::testing::Values(long_input_case{"Com1PtyInterrupt100KB", line_kind::com1_pty, "INTERRUPT", 100000},
                      long_input_case{"SocketBios100KB", line_kind::socket_fd, "BIOS", 100000},
                      long_input_case{"StdioSocketInterrupt100KB", line_kind::stdio_socket, "INTERRUPT", 100000},
                      long_input_case{"SlowSocketInterrupt10MB", line_kind::socket_fd, "INTERRUPT", 10u << 20}),
    [](const ::testing::TestParamInfo<long_input_case>& info) { return std::string(info.param.name); });

}  // namespace
