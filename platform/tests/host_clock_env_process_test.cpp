// The fake clock across midnight and month ends, the sleep that only moves it, environment
// overrides, and the exit through the restore procedures and the run-time error handler.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

#include "platform/host_clock.h"
#include "platform/fakes/fake_clock.h"
#include "platform/host_env.h"
#include "platform/host_files.h"
#include "platform/host_process.h"

namespace {

host_date_time at(int year, int month, int day, int hour, int minute, int second, int hundredth) {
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

void expect_moment(const host_date_time& t, const host_date_time& e, int n) {
    EXPECT_EQ(t.year, e.year) << n;
    EXPECT_EQ(t.month, e.month) << n;
    EXPECT_EQ(t.day, e.day) << n;
    EXPECT_EQ(t.hour, e.hour) << n;
    EXPECT_EQ(t.minute, e.minute) << n;
    EXPECT_EQ(t.second, e.second) << n;
    EXPECT_EQ(t.hundredth, e.hundredth) << n;
}

TEST(host_clock, fake_clock_rolls_over_midnight_months_and_leap_days) {
    struct row {
        host_date_time start;
        int64_t advance;
        host_date_time end;
        int day_of_week;
    };
    const row rows[] = {
        {at(1991, 4, 17, 23, 59, 59, 99), 10, at(1991, 4, 18, 0, 0, 0, 0), 4},
        {at(2004, 2, 28, 12, 0, 0, 0), 86400000, at(2004, 2, 29, 12, 0, 0, 0), 0},
        {at(2005, 2, 28, 12, 0, 0, 0), 86400000, at(2005, 3, 1, 12, 0, 0, 0), 2},
        {at(2026, 12, 31, 23, 0, 0, 0), 3600000, at(2027, 1, 1, 0, 0, 0, 0), 5},
        {at(2005, 3, 9, 7, 5, 0, 0), 1234, at(2005, 3, 9, 7, 5, 1, 23), 3},
    };
    int n = 0;
    for (const row& r : rows) {
        host_clock_use_fake(r.start);
        host_clock_advance(r.advance);
        host_date_time now = host_now();
        expect_moment(now, r.end, n);
        EXPECT_EQ(now.day_of_week, r.day_of_week) << n;
        n++;
    }
    reset_host_clock();
}

TEST(host_clock, fake_sleep_moves_the_clock_and_reads_can_advance_it) {
    host_clock_use_fake(at(1991, 1, 1, 10, 0, 0, 0), 50);
    int64_t start = host_monotonic_ms();
    host_sleep_ms(3000);
    EXPECT_EQ(host_clock_slept_ms(), 3000);
    EXPECT_EQ(host_monotonic_ms() - start, 3000);
    EXPECT_EQ(host_coarse_ms(), host_monotonic_ms());
    expect_moment(host_now(), at(1991, 1, 1, 10, 0, 3, 0), 0);
    expect_moment(host_now(), at(1991, 1, 1, 10, 0, 3, 5), 1);  // each reading moved it 50 ms
    reset_host_clock();

    // The real clock is the host's.
    host_date_time real = host_now();
    EXPECT_GE(real.year, 2020);
    EXPECT_LT(real.hundredth, 100);
    int64_t before = host_monotonic_ms();
    int64_t coarse_before = host_coarse_ms();
    host_sleep_ms(20);
    EXPECT_GE(host_monotonic_ms() - before, 20);
    // The coarse clock counts the same milliseconds, at most a timer tick behind.
    int64_t coarse = host_coarse_ms();
    int64_t precise = host_monotonic_ms();
    EXPECT_GE(coarse - coarse_before, 10);
    EXPECT_LE(coarse, precise);
    EXPECT_GE(coarse, precise - 20);
}

// A wall clock that cannot be read (a 32-bit time_t after 2038) must not give a garbage
// date: the date goes on from the last good reading and the monotonic count never goes back.
TEST(host_clock, failing_clock_calls_keep_a_sane_date_and_time) {
    reset_host_clock();
    host_date_time good = host_now();
    int64_t before = host_monotonic_ms();
    host_clock_fail_system_calls(true);
    host_sleep_ms(20);
    host_date_time failed = host_now();
    EXPECT_EQ(failed.year, good.year);
    EXPECT_GE(failed.month, 1);
    EXPECT_LE(failed.month, 12);
    EXPECT_LT(failed.hundredth, 100);
    int64_t ms_good = ((good.hour * 60 + good.minute) * 60 + good.second) * 1000 + good.hundredth * 10;
    int64_t ms_failed = ((failed.hour * 60 + failed.minute) * 60 + failed.second) * 1000 + failed.hundredth * 10;
    if (failed.day == good.day) {
        EXPECT_GE(ms_failed, ms_good);  // unless midnight came between
    }
    EXPECT_GE(host_monotonic_ms(), before);
    EXPECT_GE(host_coarse_ms(), 0);
    host_clock_fail_system_calls(false);
    EXPECT_GE(host_monotonic_ms(), before + 20);
    reset_host_clock();
}

// Each case starts before any good reading: a clock that cannot be read then counts from
// 1 January 1980, whatever earlier cases read.
TEST(host_clock, failing_clock_before_any_good_reading_counts_from_1980) {
    host_now();
    reset_host_clock();
    host_clock_fail_system_calls(true);
    host_date_time failed = host_now();
    reset_host_clock();
    EXPECT_EQ(failed.year, 1980);
    EXPECT_EQ(failed.month, 1);
    EXPECT_EQ(failed.day, 1);
}

TEST(host_env, overrides_come_before_the_environment) {
    reset_host_env();
    EXPECT_FALSE(host_env_is_set("RZ_TEST_SURELY_UNSET"));
    EXPECT_EQ(host_getenv("RZ_TEST_SURELY_UNSET"), "");
    host_env_override("RZ_TEST_SURELY_UNSET", "on");
    EXPECT_EQ(host_getenv("RZ_TEST_SURELY_UNSET"), "on");
    host_env_override("PATH", nullptr);
    EXPECT_FALSE(host_env_is_set("PATH"));
    EXPECT_GT(host_max_free_block(), 0);
    host_env_set_max_free_block(4096);
    EXPECT_EQ(host_max_free_block(), 4096);
    reset_host_env();
    EXPECT_TRUE(host_env_is_set("PATH"));
    EXPECT_FALSE(host_env_is_set("RZ_TEST_SURELY_UNSET"));
}

std::string restored;
void restore_terminal() { restored += "T"; }
void restore_line() { restored += "L"; }
struct exited {
    int code;
};
void throwing_exit(int code) { throw exited{code}; }

TEST(host_process, exit_runs_each_restore_once_last_first) {
    reset_host_process();
    restored.clear();
    host_process.exit = throwing_exit;
    host_add_restore(restore_terminal);
    host_add_restore(restore_line);
    host_add_restore(restore_line);  // registered once
    try {
        host_exit(7);
        FAIL();
    } catch (const exited& e) {
        EXPECT_EQ(e.code, 7);
    }
    EXPECT_EQ(restored, "LT");
    host_run_restores();
    EXPECT_EQ(restored, "LT");
    reset_host_process();
}

TEST(host_process, hangup_flag) {
    reset_host_process();
    EXPECT_FALSE(host_hangup_signalled());
    host_install_signal_handlers();
    std::raise(SIGTERM);
    EXPECT_TRUE(host_hangup_signalled());
    reset_host_process();
    EXPECT_FALSE(host_hangup_signalled());
}

void report_and_return(int error_number, uint64_t address) {
    std::fprintf(stderr, "runtime error %d at %s\n", error_number, address ? "known" : "zero");
}

TEST(host_process_death, fatal_signals_and_terminate_reach_the_handler_and_end_with_99) {
    struct row {
        int signal_number;
        const char* expected;
    };
    const row rows[] = {
        {SIGSEGV, "runtime error 216 at known"},
        {SIGFPE, "runtime error 200 at known"},
        {SIGABRT, "runtime error 204 at known"},
    };
    for (const row& r : rows) {
        EXPECT_EXIT(
            {
                reset_host_process();
                host_set_runtime_error_handler(report_and_return);
                host_install_signal_handlers();
                std::raise(r.signal_number);
            },
            ::testing::ExitedWithCode(99), r.expected);
    }
    EXPECT_EXIT(
        {
            reset_host_process();
            host_set_runtime_error_handler(report_and_return);
            host_install_signal_handlers();
            std::terminate();
        },
        ::testing::ExitedWithCode(99), "runtime error 217");
}

// The crash report names the faulting instruction, not the data address it touched.
volatile uintptr_t bad_address = 64;
__attribute__((noinline)) void write_to_a_bad_address() { *reinterpret_cast<volatile int*>(bad_address) = 1; }

void report_where(int, uint64_t address) {
    // On 32-bit ARM a function's address carries the Thumb bit.
    uint64_t code = uint64_t(reinterpret_cast<uintptr_t>(&write_to_a_bad_address)) & ~uint64_t(1);
    std::fprintf(stderr, "%s\n", address >= code && address < code + 4096 ? "at the instruction" : "elsewhere");
}

TEST(host_process_death, a_crash_reports_the_program_counter) {
    EXPECT_EXIT(
        {
            reset_host_process();
            host_set_runtime_error_handler(report_where);
            host_install_signal_handlers();
            write_to_a_bad_address();
        },
        ::testing::ExitedWithCode(99), "at the instruction");
}

TEST(host_process_death, write_past_the_file_size_limit_comes_back_short) {
    const std::string path = (std::filesystem::temp_directory_path() / "rz_size_limit.dat").string();
    EXPECT_EXIT(
        {
            reset_host_process();
            reset_host_files();
            host_install_signal_handlers();
            struct rlimit limit;
            limit.rlim_cur = limit.rlim_max = 10;
            ::setrlimit(RLIMIT_FSIZE, &limit);
            int16_t handle = -1;
            int32_t done = -1;
            if (host_file_create(path, &handle) != dos_ok) std::_Exit(2);
            int rc = host_file_write(handle, "0123456789abcdefghij", 20, &done);
            std::_Exit(rc == dos_ok && done == 10 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    std::filesystem::remove(path);
}

}  // namespace
