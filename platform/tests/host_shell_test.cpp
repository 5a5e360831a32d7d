// The command processor: chosen from COMSPEC and SHELL, run without the door's descriptors,
// waited for while the door keeps its own wait going.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/host_env.h"
#include "platform/host_shell.h"

namespace {

int waits = 0;
void count_wait() {
    waits++;
    usleep(1000);
}

std::string script(const std::string& name, const std::string& body) {
    std::string path = std::string(testing::TempDir()) + name;
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    chmod(path.c_str(), 0755);
    return path;
}

TEST(HostShell, ExitStatusOrMinusOneWhenItCannotStart) {
    reset_host_shell();
    EXPECT_EQ(host_shell.run("/nonexistent/command.com", -1, nullptr), -1);
    EXPECT_EQ(host_shell.run(script("rz_shell_exit4", "exit 4"), -1, nullptr), 4);
}

TEST(HostShell, DoorDescriptorsAreNotHandedDown) {
    reset_host_shell();
    int fd = open("/dev/null", O_RDONLY);
    ASSERT_GE(dup2(fd, 57), 0);
    close(fd);
    std::string probe = script("rz_shell_fds", "[ -e /proc/self/fd/57 ] && exit 3\nexit 0");
    waits = 0;
    EXPECT_EQ(host_shell.run(probe, -1, count_wait), 0);
    EXPECT_GT(waits, 0);  // the door's wait ran while the shell did
    close(57);
}

TEST(HostShell, ProgramFromComspecThenShellThenBinSh) {
    reset_host_env();
    host_env_override("SHELL", "/bin/bash");
    EXPECT_EQ(host_shell_program("C:\\COMMAND.COM"), "C:\\COMMAND.COM");
    EXPECT_EQ(host_shell_program(""), "/bin/bash");
    host_env_override("SHELL", nullptr);
    EXPECT_EQ(host_shell_program(""), "/bin/sh");
    reset_host_env();
}

}  // namespace
