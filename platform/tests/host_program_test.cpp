// Child programs: exit codes, the environment and directory given, descriptors handed down,
// hang-up and terminate passed on, and a program that cannot start.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/host_program.h"

namespace {

std::string script(const std::string& name, const std::string& body) {
    std::string path = std::string(testing::TempDir()) + name;
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    chmod(path.c_str(), 0755);
    return path;
}

TEST(HostProgram, RunsWithArgumentsEnvironmentDirectoryAndInheritedDescriptors) {
    reset_host_program();
    std::string dir = host_make_private_directory("rz-program-test.", nullptr);
    ASSERT_FALSE(dir.empty());
    struct stat st {};
    ASSERT_EQ(stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    int fd = open("/dev/null", O_WRONLY);
    ASSERT_GE(dup2(fd, 7), 0);
    std::string prog = script("rz_program_args",
                              "[ \"$1 $2\" = 'a b c' ] || exit 11\n"
                              "[ \"$RZ_TEST_VALUE\" = 'x=y' ] || exit 12\n"
                              "[ \"$(pwd -P)\" = \"$(cd \"$RZ_TEST_DIR\" && pwd -P)\" ] || exit 13\n"
                              "echo ok >&7 || exit 14\nexit 5");
    std::string error;
    host_program_call call = {prog, {"a", "b c"}, {"RZ_TEST_VALUE=x=y", "RZ_TEST_DIR=" + dir}, dir};
    EXPECT_EQ(host_program.run(call, &error), 5) << error;
    close(7);
    close(fd);
    EXPECT_TRUE(host_remove_tree(dir));
}

TEST(HostProgram, ProgramsThatCannotStartAndSignals) {
    reset_host_program();
    std::string error;
    EXPECT_EQ(host_program.run({"/nonexistent/rzdoor", {}, {}, ""}, &error), -1);
    EXPECT_EQ(host_program.run({"no-such-program-anywhere", {}, {}, ""}, &error), -1);
    EXPECT_EQ(host_program.run({script("rz_program_cwd", "exit 0"), {}, {}, "/nonexistent/dir"}, &error), -1);
    EXPECT_EQ(host_program.run({script("rz_program_killed", "kill -9 $$"), {}, {}, ""}, &error), 128 + 9);
}

TEST(HostProgram, HangUpAndTerminateArePassedOnToTheChild) {
    reset_host_program();
    for (int sig : {SIGHUP, SIGTERM}) {
        SCOPED_TRACE(sig);
        // The child tells its readiness through a file, then waits for the signal.
        std::string ready = std::string(testing::TempDir()) + "rz_program_ready";
        unlink(ready.c_str());
        std::string prog = script("rz_program_trap", "trap 'exit 7' HUP TERM\n: > \"$1\"\n"
                                                     "while :; do sleep 0.05; done");
        pid_t self = getpid();
        pid_t sender = fork();
        if (sender == 0) {
            for (int i = 0; i < 400 && access(ready.c_str(), F_OK) != 0; i++) usleep(10000);
            kill(self, sig);
            _exit(0);
        }
        std::string error;
        EXPECT_EQ(host_program.run({prog, {ready}, {}, ""}, &error), 7);
        int status;
        waitpid(sender, &status, 0);
    }
}

TEST(HostProgram, HangUpBeforeTheChildStartsIsKeptAndPassedOnWhenItStarts) {
    reset_host_program();
    host_program_catch_signals();
    ASSERT_EQ(raise(SIGHUP), 0);  // would end this process were it not caught
    EXPECT_EQ(host_program_pending_signal(), SIGHUP);
    std::string error;
    std::string prog = script("rz_program_late", "trap 'exit 7' HUP\nsleep 5 & wait; exit 3");
    // The shell may not have set its trap yet when the signal comes: either way it ended
    // on the kept hang-up, not after its five seconds.
    int code = host_program.run({prog, {}, {}, ""}, &error);
    EXPECT_TRUE(code == 7 || code == 128 + SIGHUP) << code;
    EXPECT_EQ(host_program_pending_signal(), 0);
}

TEST(HostProgram, FindsProgramsOnPathAndItsOwnDirectory) {
    EXPECT_EQ(host_find_program("sh").empty(), false);
    EXPECT_EQ(host_find_program("/nonexistent/sh"), "");
    EXPECT_FALSE(host_program_directory().empty());
    EXPECT_EQ(host_absolute_path("/a/b/../c/"), "/a/c");
    EXPECT_FALSE(host_descriptor_is_open(993));
    EXPECT_TRUE(host_descriptor_is_open(0) || host_descriptor_is_open(1));
}

}  // namespace
