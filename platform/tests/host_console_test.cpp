// The host console on a pseudo-terminal: key sequences decoded into PC keys, rows measured,
// the screen drawn in colour and the terminal given back; and the in-memory keyboard.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/host_console.h"
#include "platform/host_env.h"
#include "platform/host_wait.h"

namespace {

int64_t now_ms() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// A pty whose slave is the console device; the test plays the sysop's terminal on the master.
struct console_pty {
    int master = -1;
    std::string slave_name;
    explicit console_pty(int rows = 50) {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        grantpt(master);
        unlockpt(master);
        slave_name = ptsname(master);
        winsize ws{};
        ws.ws_row = uint16_t(rows);
        ws.ws_col = 80;
        int slave = open(slave_name.c_str(), O_RDWR | O_NOCTTY);
        ioctl(slave, TIOCSWINSZ, &ws);
        close(slave);
    }
    ~console_pty() { close(master); }
    void type(std::string_view bytes) const { ASSERT_EQ(write(master, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
    // Everything the console wrote within the time limit.
    std::string output(int wait_ms = 300) const {
        std::string out;
        int64_t end = now_ms() + wait_ms;
        for (;;) {
            int left = int(end - now_ms());
            if (left <= 0) break;
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, left) <= 0) break;
            char buf[4096];
            ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0) break;
            out.append(buf, size_t(n));
        }
        return out;
    }
};

// Waits until count key bytes are queued (or two seconds pass) and takes them.
std::vector<int> keys(size_t count) {
    std::vector<int> got;
    int64_t end = now_ms() + 2000;
    while (got.size() < count && now_ms() < end) {
        if (!host_console_key_ready()) {
            host_wait_for_input(20);
            continue;
        }
        got.push_back(host_console_next_key());
    }
    return got;
}

TEST(HostConsole, DecodesTerminalKeysIntoPcKeys) {
    console_pty pty;
    reset_host_console();
    reset_host_wait();
    reset_host_env();
    setenv("TERM", "xterm", 1);
    host_env_override("LINTEL_CONSOLE", pty.slave_name.c_str());
    EXPECT_EQ(host_console.prepare(), 50);
    EXPECT_EQ(host_console_current_mode(), host_console_mode::device);

    struct key_case {
        const char* sequence;
        std::vector<int> pc;
    } cases[] = {
        {"\x1bOP", {0, 0x3B}},        {"\x1b[21~", {0, 0x44}},     {"\x1b[1;2R", {0, 0x56}},
        {"\x1b[21;2~", {0, 0x5D}},    {"\x1bOA", {0, 0x48}},       {"\x1b[B", {0, 0x50}},
        {"\x1b[H", {0, 0x47}},        {"\x1b[5~", {0, 0x49}},      {"\x1b[6~", {0, 0x51}},
        {"\x1bx", {0, 0x2D}},         {"\x1bN", {0, 0x31}},        {"\x1bi", {0, 0x17}},
        {"a", {'a'}},                 {"\x7f", {8}},               {"\r", {13}},
        {"\xc3\xa9", {0x82}},         {"\x1b", {27}},
    };
    for (const key_case& c : cases) {
        pty.type(c.sequence);
        EXPECT_EQ(keys(c.pc.size()), c.pc) << "sequence " << std::string(c.sequence).substr(1);
    }
    EXPECT_FALSE(host_console_key_ready());

    // The screen: a cell in yellow on blue with its glyph as UTF-8, the cursor placed.
    pty.output(100);
    std::vector<host_cell> cells(size_t(25) * host_console_columns);
    cells[0] = host_cell{'H', 0x1E};
    cells[1] = host_cell{0xDB, 0x1E};
    host_console.draw(cells.data(), 25, 3, 1, true);
    std::string drawn = pty.output();
    EXPECT_NE(drawn.find("H\xe2\x96\x88"), std::string::npos);

    host_console.restore();
    std::string restored = pty.output();
    EXPECT_NE(restored.find("\x1b[?1049l"), std::string::npos);  // back to the normal screen
    reset_host_console();
    reset_host_env();
}

TEST(HostConsole, ShortTerminalShowsTheLowerRows) {
    console_pty pty(24);
    reset_host_console();
    reset_host_wait();
    reset_host_env();
    setenv("TERM", "xterm", 1);
    host_env_override("LINTEL_CONSOLE", pty.slave_name.c_str());
    EXPECT_EQ(host_console.prepare(), 24);
    pty.output(100);
    std::vector<host_cell> cells(size_t(25) * host_console_columns);
    cells[0] = host_cell{'A', 7};                        // row 1: above the host's top line
    cells[size_t(24) * host_console_columns] = host_cell{'Z', 0x70};  // row 25: its last line
    host_console.draw(cells.data(), 25, 1, 25, false);
    std::string drawn = pty.output();
    EXPECT_EQ(drawn.find('A'), std::string::npos);
    EXPECT_NE(drawn.find('Z'), std::string::npos);
    reset_host_console();
    reset_host_env();
}

TEST(HostConsole, NoneKeepsTheScreenInMemoryWithAFedKeyboard) {
    reset_host_console();
    reset_host_env();
    host_env_override("LINTEL_CONSOLE", "none");
    EXPECT_EQ(host_console.prepare(), 0);
    EXPECT_EQ(host_console_terminal_fd(), -1);
    host_cell cell{'x', 7};
    host_console.draw(&cell, 1, 1, 1, true);  // nothing to draw on
    EXPECT_FALSE(host_console_key_ready());
    host_console_feed_keys(std::string("\0\x44q", 3));
    EXPECT_EQ(keys(3), (std::vector<int>{0, 0x44, 'q'}));
    EXPECT_EQ(host_console_next_key(), -1);
    reset_host_env();
}

}  // namespace
