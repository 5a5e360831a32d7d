// A launcher killed with SIGKILL: its child is hung up, and its held directory is removed by
// a later sweep only once the child has ended too; directories never held, or held by a live
// process, stay.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/host_clock.h"
#include "platform/host_env.h"
#include "platform/host_held_dir.h"
#include "platform/host_program.h"

namespace {

namespace fs = std::filesystem;

// Waits (bounded) for a condition that another process brings about.
template <class Check>
bool eventually(Check check) {
    for (int i = 0; i < 500; i++) {
        if (check()) return true;
        host_sleep_ms(10);
    }
    return false;
}

TEST(HostHeldDir, AKilledLaunchersChildIsHungUpAndItsDirectoryGoesOnlyWhenBothHaveEnded) {
    reset_host_env();
    reset_host_clock();
    fs::path tmp = fs::path(testing::TempDir()) / ("rz-held-" + std::to_string(getpid()));
    fs::remove_all(tmp);
    fs::create_directories(tmp);
    host_env_override("TMPDIR", tmp.c_str());
    fs::path script = tmp / "child.sh";
    std::ofstream(script) << "#!/bin/sh\n"
                             "trap 'echo hup > \"$1/hup\"; sleep 0.3; exit 0' HUP\n"
                             "echo ready > \"$1/ready\"\n"
                             "while :; do sleep 0.05; done\n";
    chmod(script.c_str(), 0755);
    fs::create_directories(tmp / "held.never");  // never held: a sweep leaves it

    pid_t launcher = fork();
    if (launcher == 0) {
        reset_host_program();
        std::string dir = host_make_private_directory("held.", nullptr);
        if (dir.empty() || !host_hold_directory(dir, nullptr)) _exit(1);
        host_program_call call = {script.string(), {dir}, {}, "", true};
        host_program.run(call, nullptr);
        _exit(0);
    }
    ASSERT_GT(launcher, 0);
    fs::path held;
    ASSERT_TRUE(eventually([&] {
        for (const auto& e : fs::directory_iterator(tmp))
            if (fs::exists(e.path() / "ready")) held = e.path();
        return !held.empty();
    }));
    // While the launcher lives, its directory stays.
    EXPECT_EQ(host_remove_abandoned_directories("held."), 0);

    kill(launcher, SIGKILL);
    int status = 0;
    waitpid(launcher, &status, 0);
    ASSERT_TRUE(eventually([&] { return fs::exists(held / "hup"); })) << "the child was not hung up";
    // The child still ends its call in the directory: a sweep now leaves it.
    EXPECT_EQ(host_remove_abandoned_directories("held."), 0);
    EXPECT_TRUE(fs::exists(held));
    EXPECT_TRUE(eventually([&] { return host_remove_abandoned_directories("held.") == 1; }));
    EXPECT_FALSE(fs::exists(held));
    EXPECT_TRUE(fs::exists(tmp / "held.never"));
    fs::remove_all(tmp);
    reset_host_env();
}

}  // namespace
