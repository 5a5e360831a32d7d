// The support tests' world: the one kit test world with a fresh temporary directory as
// drive C: and the current directory, an exit that throws, and the local screen captured as
// text.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "lintel/control/fatal_road.h"
#include "lintel/control/kit_reset.h"
#include "lintel/support/dos_file.h"
#include "lintel/support/fatal_error.h"
#include "lintel/support/give_up_time.h"
#include "lintel/support/readbas.h"
#include "lintel/terminal/debug_log.h"
#include "lintel/terminal/macros.h"
#include "lintel/terminal/time_limits.h"
#include "platform/host_env.h"
#include "platform/host_files.h"
#include "platform/host_process.h"
#include "platform/host_stdio.h"
#include "tests/support/kit_fixture.h"

namespace support_test {

using namespace kit_test;

inline std::string screen;  // everything written to the local screen

inline void capture_screen(std::string_view text) { screen.append(text); }
inline void flush_nothing() {}

// What a replaced exit throws, so that a test sees the code of a road that never returns.
struct exit_called {
    int code;
};
inline void throwing_exit(int code) { throw exit_called{code}; }

// Runs a road that ends the program; the exit code it ended with (-1 when it returned).
template <class F>
int exit_code_of(F road) {
    try {
        road();
    } catch (const exit_called& e) {
        return e.code;
    }
    return -1;
}

inline std::string read_host_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void write_host_file(const std::filesystem::path& p, std::string_view bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// A test with its own drive C: (also the current directory).
class support_fixture : public ::testing::Test {
protected:
    std::filesystem::path root;
    std::filesystem::path previous_dir;

    void SetUp() override {
        previous_dir = std::filesystem::current_path();
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root = std::filesystem::temp_directory_path() /
               ("rz_support_" + std::string(info->test_suite_name()) + "_" + info->name() + "_" +
                std::to_string(reinterpret_cast<uintptr_t>(this)));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        std::filesystem::current_path(root);

        start_world(moment(1991, 4, 17, 21, 5));
        host_process.exit = throwing_exit;
        host_env_override("LINTEL_DRIVE_C", root.c_str());
        host_env_override("RETRY_COUNT", nullptr);
        host_env_override("LNTDEBUG", nullptr);
        init_retry_count();
        caller.pcboard_sys[0] = '-';  // the local display on, as PCBoard sets it
        caller.pcboard_sys[1] = '1';
        local_screen.write = capture_screen;
        local_screen.flush = flush_nothing;
        screen.clear();
    }

    void TearDown() override {
        reset_kit_records();
        std::filesystem::current_path(previous_dir);
        std::filesystem::remove_all(root);
    }

    std::filesystem::path host(const std::string& name) const { return root / name; }

    // A remote caller on the in-memory line, logged on at the fake clock's hour with
    // plenty of time left.
    void start_remote_call() {
        host_date_time now = host_now();
        start_remote_caller(now.hour * 60 + now.minute, 1000);
    }
};

}  // namespace support_test
