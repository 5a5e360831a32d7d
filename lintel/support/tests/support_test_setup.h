// Shared set-up of the support tests: a fresh temporary directory as drive C: and the
// current directory, every record reset, a fake clock whose waits and sleeps only move it,
// and the local screen captured as text.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "lintel/control/caller_record.h"
#include "lintel/control/debug_log.h"
#include "lintel/control/kit_reset.h"
#include "lintel/control/time_limits.h"
#include "lintel/support/byte_fields.h"
#include "lintel/serial/com_driver.h"
#include "lintel/support/dos_file.h"
#include "lintel/support/fatal_error.h"
#include "lintel/support/give_up_time.h"
#include "lintel/support/readbas.h"
#include "lintel/terminal/line_input.h"
#include "lintel/terminal/local_console.h"
#include "lintel/terminal/macros.h"
#include "lintel/terminal/output.h"
#include "platform/host_clock.h"
#include "platform/host_env.h"
#include "platform/host_files.h"
#include "platform/host_line.h"
#include "platform/host_process.h"
#include "platform/host_stdio.h"
#include "platform/host_wait.h"
#include "tests/support/pcboard_sys_offsets.h"

namespace support_test {

inline std::string screen;  // everything written to the local screen

inline void capture_screen(std::string_view text) { screen.append(text); }
inline void flush_nothing() {}

inline bool wait_moves_clock(int timeout_ms) {
    host_clock_advance(timeout_ms);
    return false;
}

// What a replaced exit throws, so that a test sees the code of a road that never returns.
struct exit_called {
    int code;
};
inline void throwing_exit(int code) { throw exit_called{code}; }

inline host_date_time moment(int year, int month, int day, int hour, int minute, int second = 0,
                             int hundredth = 0) {
    host_date_time t;
    t.year = year;
    t.month = month;
    t.day = day;
    t.hour = hour;
    t.minute = minute;
    t.second = second;
    t.hundredth = hundredth;
    return t;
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

        reset_kit_records();
        host_process.exit = throwing_exit;
        host_env_override("LINTEL_DRIVE_C", root.c_str());
        host_env_override("RETRY_COUNT", nullptr);
        host_env_override("LNTDEBUG", nullptr);
        init_retry_count();
        host_clock_use_fake(moment(1991, 4, 17, 21, 5));
        host_wait.wait_for_input = wait_moves_clock;
        caller.pcboard_sys[0] = '-';  // the local display on, as PCBoard sets it
        caller.pcboard_sys[1] = '1';
        host_line_use_fake();
        host_door_stdio_use_fake();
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
        caller.local_login = false;
        caller.com_port = 1;
        caller.bios_method = true;
        caller.security_level = 10;
        host_date_time now = host_now();
        put_u16(caller.pcboard_sys, test_sys::logon_minute, uint16_t(now.hour * 60 + now.minute));
        put_u16(caller.pcboard_sys, test_sys::time_allowed, 1000);
        com_open();
        line_counter = 1;
    }
    void caller_types(std::string_view bytes) { fake_line.to_door.append(bytes); }
    std::string sent() const { return fake_line.from_door; }
};

}  // namespace support_test
