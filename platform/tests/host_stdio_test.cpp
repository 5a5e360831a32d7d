// Standard input lines for the tools and the console colours that only a terminal gets; the
// door's standard error and the terminal on its standard input.
#include "platform/host_stdio.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/host_console.h"
#include "platform/host_env.h"
#include "platform/host_line.h"

TEST(HostStdio, ReadsWholeLinesWithoutTheirEnds) {
    std::filesystem::path input = std::filesystem::temp_directory_path() / "host_stdio_test_input";
    std::ofstream(input, std::ios::binary) << "first\r\nsecond\n\nlast without end";
    ASSERT_NE(std::freopen(input.c_str(), "rb", stdin), nullptr);
    reset_host_stdio();
    std::string line;
    const char* expected[] = {"first", "second", "", "last without end"};
    for (const char* text : expected) {
        ASSERT_TRUE(host_stdio.read_line(line));
        EXPECT_EQ(line, text);
    }
    EXPECT_FALSE(host_stdio.read_line(line));
    EXPECT_FALSE(host_stdio.read_line(line));  // stays at the end
    std::filesystem::remove(input);
}

static std::string written;
static bool output_terminal = false;
static bool input_terminal = false;
static bool collect(const char* data, size_t size) {
    written.append(data, size);
    return true;
}
static void nothing() {}
static bool is_output_terminal() { return output_terminal; }
static bool is_input_terminal() { return input_terminal; }
static bool one_line(std::string& line) {
    line = "typed";
    return true;
}

TEST(HostStdio, ColoursClearsAndEchoOnlyOnATerminal) {
    host_stdio = {one_line, collect, nothing, is_output_terminal, is_input_terminal};
    const struct {
        bool output_terminal, input_terminal;
        const char* expected;
    } cases[] = {
        // A script reading the output gets the program's texts alone, never its own answers.
        {false, false, "Hi"},
        {false, true, "Hi"},
        // The terminal echoed what was typed; piped answers are shown as if typed.
        {true, true, "\x1b[2J\x1b[H\x1b[0;1;31mHi\x1b[0;37m\x1b[0m"},
        {true, false, "\x1b[2J\x1b[H\x1b[0;1;31mHi\x1b[0;37mtyped\n\x1b[0m"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("output terminal ") + (c.output_terminal ? "yes" : "no") + ", input terminal " +
                     (c.input_terminal ? "yes" : "no"));
        output_terminal = c.output_terminal;
        input_terminal = c.input_terminal;
        written.clear();
        host_stdio_clear_screen();
        host_stdio_color(12);
        host_stdio_put("Hi");
        host_stdio_color(7);
        std::string line;
        EXPECT_TRUE(host_stdio_get_line(line));
        EXPECT_EQ(line, "typed");
        host_stdio_finish();
        EXPECT_EQ(written, c.expected);
    }
    reset_host_stdio();
}

// The door's standard error and the terminal on standard input, on real descriptors: fd 2 and
// fd 0 are pointed at a pty's terminal for the test and put back after it.
namespace {

struct pty_pair {
    int master = -1;
    int slave = -1;
    pty_pair() {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
        slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    }
    ~pty_pair() {
        if (slave >= 0) close(slave);
        if (master >= 0) close(master);
    }
};

// Points a standard descriptor elsewhere until the end of the scope.
struct redirected {
    int fd, saved;
    redirected(int which, int to) : fd(which), saved(dup(which)) { dup2(to, which); }
    ~redirected() {
        dup2(saved, fd);
        close(saved);
    }
};

}  // namespace

TEST(HostDoorStdio, StandardErrorIsSeparateUnlessItIsTheCallersLine) {
    pty_pair line;
    ASSERT_GE(line.slave, 0);
    std::filesystem::path file = std::filesystem::temp_directory_path() / "host_door_stdio_err";
    int file_fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(file_fd, 0);
    reset_host_console();
    reset_host_line();
    reset_host_env();
    std::string endpoint = "fd:" + std::to_string(line.slave);
    host_env_override("LINTEL_COM1", endpoint.c_str());
    {
        redirected err(STDERR_FILENO, file_fd);
        EXPECT_TRUE(host_door_stdio_real.error_is_separate());
        EXPECT_FALSE(host_door_stdio_real.error_on_console_screen());
        host_door_stdio_real.write_error_line("rzdoor[-]: one line");
    }
    {
        // Standard error on the caller's terminal, by another descriptor of it.
        int other = open(ptsname(line.master), O_RDWR | O_NOCTTY);
        ASSERT_GE(other, 0);
        redirected err(STDERR_FILENO, other);
        close(other);
        ASSERT_TRUE(host_line.open(1));
        EXPECT_FALSE(host_door_stdio_real.error_is_separate());
        host_line.close();
    }
    close(file_fd);
    std::ifstream in(file);
    std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, "rzdoor[-]: one line\n");
    std::filesystem::remove(file);
    reset_host_env();
    reset_host_line();
}

TEST(HostDoorStdio, TerminalOnStandardInputIsTakenRawAndGivenBack) {
    pty_pair terminal;
    ASSERT_GE(terminal.slave, 0);
    reset_host_console();
    reset_host_line();
    redirected in(STDIN_FILENO, terminal.slave);
    termios before{};
    ASSERT_EQ(tcgetattr(STDIN_FILENO, &before), 0);
    ASSERT_TRUE(before.c_lflag & ICANON);

    ASSERT_TRUE(host_door_stdio_real.take_terminal());
    termios during{};
    tcgetattr(STDIN_FILENO, &during);
    EXPECT_FALSE(during.c_lflag & (ICANON | ECHO));
    EXPECT_FALSE(host_door_stdio_real.terminal_key(10));
    // Enter ends a wait at once (no line end needed), and what was typed is read up.
    ASSERT_EQ(write(terminal.master, "ab\r", 3), 3);
    EXPECT_TRUE(host_door_stdio_real.terminal_key(5000));
    EXPECT_FALSE(host_door_stdio_real.terminal_key(10));
    host_door_stdio_real.give_terminal_back();

    termios after{};
    tcgetattr(STDIN_FILENO, &after);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);
}
