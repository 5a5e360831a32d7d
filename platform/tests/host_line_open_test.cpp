// Endpoints that cannot carry a call: each open fails with one line that names the variable
// and says why, and the line has no carrier; the endpoints that can still open; and what the
// caller sends while the line opens, kept whole.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/host_env.h"
#include "platform/host_line.h"
#include "platform/host_wait.h"

namespace {

class HostLineOpen : public ::testing::Test {
protected:
    std::string dir;
    std::vector<int> fds;  // closed at the end

    void SetUp() override {
        reset_host_env();
        reset_host_wait();
        reset_host_line();
        char templ[] = "/tmp/rz-line-open-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir = templ;
    }
    void TearDown() override {
        reset_host_line();
        reset_host_wait();
        reset_host_env();
        for (int fd : fds) close(fd);
        std::filesystem::remove_all(dir);
    }
    int keep(int fd) {
        fds.push_back(fd);
        return fd;
    }
    // A descriptor number that nothing has open.
    int closed_fd() {
        int fd = dup(0);
        close(fd);
        return fd;
    }
    std::string fd_setting(int fd) { return "fd:" + std::to_string(fd); }
};

TEST_F(HostLineOpen, UnusableEndpointsFailWithTheReason) {
    std::string file = dir + "/RZ.CNF";
    std::filesystem::create_directories(dir + "/sub");
    { std::FILE* f = std::fopen(file.c_str(), "w"); std::fclose(f); }
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    keep(pipe_ends[0]);
    keep(pipe_ends[1]);
    int file_fd = keep(open(file.c_str(), O_RDWR));
    int dir_fd = keep(open(dir.c_str(), O_RDONLY | O_DIRECTORY));
    int closed = closed_fd();
    struct unusable {
        std::string setting, error;
    };
    const unusable cases[] = {
        {fd_setting(closed), "LINTEL_COM1: descriptor " + std::to_string(closed) + " is not open"},
        {fd_setting(file_fd), "LINTEL_COM1: descriptor " + std::to_string(file_fd) + " is no terminal or socket"},
        {fd_setting(dir_fd), "LINTEL_COM1: descriptor " + std::to_string(dir_fd) + " is no terminal or socket"},
        {fd_setting(pipe_ends[0]),
         "LINTEL_COM1: descriptor " + std::to_string(pipe_ends[0]) + " is no terminal or socket"},
        {file, "LINTEL_COM1: " + file + " is no terminal"},
        {"/dev/null,telnet", "LINTEL_COM1: /dev/null is no terminal"},
        {dir + "/sub", "LINTEL_COM1: cannot open " + dir + "/sub: Is a directory"},
        {dir + "/ttyS9", "LINTEL_COM1: cannot open " + dir + "/ttyS9: No such file or directory"},
    };
    for (const unusable& c : cases) {
        SCOPED_TRACE(c.setting);
        host_env_override("LINTEL_COM1", c.setting.c_str());
        EXPECT_FALSE(host_line.open(1));
        EXPECT_EQ(std::string(host_line.open_error()), c.error);
        EXPECT_FALSE(host_line.carrier());
        EXPECT_EQ(host_line.input_fd(), -1);
        reset_host_line();
    }
    // A path that was opened to be looked at is closed again.
    int next = dup(0);
    close(next);
    EXPECT_EQ(next, closed);
}

// Standard input closed, or a directory: stdio cannot carry the call either.
TEST_F(HostLineOpen, UnusableStandardInput) {
    int saved = dup(STDIN_FILENO);
    ASSERT_GE(saved, 0);
    struct stdin_case {
        bool open_dir;
        const char* error;
    };
    for (const stdin_case& c : {stdin_case{false, "LINTEL_COM1: standard input is not open"},
                                stdin_case{true, "LINTEL_COM1: standard input is a directory"}}) {
        close(STDIN_FILENO);
        if (c.open_dir) {
            ASSERT_EQ(open(dir.c_str(), O_RDONLY | O_DIRECTORY), STDIN_FILENO);
        }
        host_env_override("LINTEL_COM1", "stdio");
        bool opened = host_line.open(1);
        std::string error(std::string(host_line.open_error()));
        reset_host_line();
        dup2(saved, STDIN_FILENO);
        EXPECT_FALSE(opened);
        EXPECT_EQ(error, c.error);
    }
    close(saved);
}

// A socket or a terminal by descriptor, and a terminal by path, open with no error.
TEST_F(HostLineOpen, SocketsAndTerminalsOpen) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    keep(pair[0]);
    keep(pair[1]);
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    keep(master);
    keep(slave);
    for (const std::string& setting : {fd_setting(pair[0]), fd_setting(slave), std::string(ttyname(slave))}) {
        SCOPED_TRACE(setting);
        host_env_override("LINTEL_COM1", setting.c_str());
        EXPECT_TRUE(host_line.open(1));
        EXPECT_EQ(std::string(host_line.open_error()), "");
        EXPECT_TRUE(host_line.carrier());
        reset_host_line();
    }
}

// A caller who floods the line while it waits for its telnet answers or its charset probe:
// every byte reaches the door in order, none dropped at the open.
TEST_F(HostLineOpen, AFloodWhileTheLineOpensIsKeptWhole) {
    std::string flood;
    for (int i = 0; i < 20000; i++) flood += char('a' + i % 26);
    for (const char* options : {",telnet", ",auto"}) {
        SCOPED_TRACE(options);
        int pair[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        keep(pair[0]);
        keep(pair[1]);
        ASSERT_EQ(write(pair[1], flood.data(), flood.size()), ssize_t(flood.size()));
        std::string setting = fd_setting(pair[0]) + options;
        host_env_override("LINTEL_COM1", setting.c_str());
        ASSERT_TRUE(host_line.open(1));
        std::string got;
        while (got.size() < flood.size() && host_line.wait_readable(500)) {
            uint8_t buf[512];
            int n = host_line.read(buf, sizeof buf);
            got.append(reinterpret_cast<char*>(buf), size_t(n));
        }
        EXPECT_EQ(got.size(), flood.size());
        EXPECT_TRUE(got == flood) << "the bytes came out of order";
        reset_host_line();
    }
}

}  // namespace
