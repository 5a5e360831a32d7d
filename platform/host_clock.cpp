// The host clock and sleep, and the local date arithmetic of its fallback and of the tests.
#include "platform/host_clock.h"

#include <time.h>

#include <cerrno>

#include "platform/host_wait.h"

// Built with a 64-bit time_t on every target (CMake sets it on 32-bit ones), so the clock
// and file dates go on past January 2038.
static_assert(sizeof(time_t) == 8, "build with _TIME_BITS=64");

namespace {

// Test switch: every clock system call of the real clock fails, as the wall clock of a
// 32-bit time_t does after January 2038 (EOVERFLOW).
bool system_calls_fail = false;

int read_clock(clockid_t id, struct timespec* ts) {
    if (system_calls_fail) {
        errno = EOVERFLOW;
        return -1;
    }
    return ::clock_gettime(id, ts);
}

int64_t ms_of(const struct timespec& ts) { return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000; }

// The monotonic count only ever moves on: a failed reading repeats the last good one.
int64_t last_monotonic = 0;

int64_t real_monotonic_ms() {
    struct timespec ts;
    if (read_clock(CLOCK_MONOTONIC, &ts) == 0 && ms_of(ts) >= last_monotonic) last_monotonic = ms_of(ts);
    return last_monotonic;
}

int64_t last_coarse = 0;

int64_t real_coarse_ms() {
    struct timespec ts;
    if (read_clock(CLOCK_MONOTONIC_COARSE, &ts) != 0) return real_monotonic_ms();
    if (ms_of(ts) >= last_coarse) last_coarse = ms_of(ts);
    return last_coarse;
}

// The last good wall-clock reading and the monotonic count at it. A reading the host cannot
// give (the clock call or the local-time conversion fails) is that reading moved on by the
// time gone since, so the door's date never becomes whatever was in memory; before any good
// reading it counts from 1 January 1980, the earliest date a DOS file can carry.
bool have_good_reading = false;
host_date_time last_good;
int64_t last_good_at = 0;

void real_now(host_date_time* out) {
    struct timespec ts;
    struct tm local;
    time_t seconds = 0;
    bool good = read_clock(CLOCK_REALTIME, &ts) == 0;
    if (good) {
        seconds = ts.tv_sec;
        good = ::localtime_r(&seconds, &local) != nullptr && local.tm_year + 1900 <= 9999;
    }
    if (!good) {
        if (!have_good_reading) {
            last_good = host_date_time{1980, 1, 1, 2, 0, 0, 0, 0};
            last_good_at = real_monotonic_ms();
            have_good_reading = true;
        }
        int64_t base = last_good.year >= 1980 ? host_ms_since_1980(last_good) : 0;
        *out = host_moment_at_ms_since_1980(base + (real_monotonic_ms() - last_good_at));
        return;
    }
    out->year = local.tm_year + 1900;
    out->month = local.tm_mon + 1;
    out->day = local.tm_mday;
    out->day_of_week = local.tm_wday;
    out->hour = local.tm_hour;
    out->minute = local.tm_min;
    out->second = local.tm_sec;
    out->hundredth = int(ts.tv_nsec / 10000000);
    last_good = *out;
    last_good_at = real_monotonic_ms();
    have_good_reading = true;
}

// The line's transmit buffer keeps sending during the sleep, as a UART's FIFO would.
void real_sleep_ms(int32_t ms) {
    if (ms <= 0) return;
    int64_t start = real_monotonic_ms();
    host_wait_drain_output(ms);
    // Time spent draining counts towards the sleep: if it took 30 of 100 ms, only 70 are left to
    // wait.
    ms -= int32_t(real_monotonic_ms() - start);
    if (ms <= 0) return;
    // 1500 ms becomes 1 second and 500000000 ns; the nanosecond part must stay below one second.
    struct timespec left = {ms / 1000, long(ms % 1000) * 1000000L};
    // nanosleep writes the unslept time back into left, so a signal resumes the remainder instead
    // of restarting the full wait.
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

constexpr host_clock_ops real_clock_ops = {real_now, real_monotonic_ms, real_coarse_ms, real_sleep_ms};

bool leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }
int days_in_month(int year, int month) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && leap(year) ? 29 : days[month - 1];
}

}  // namespace

host_clock_ops host_clock = real_clock_ops;

void reset_host_clock() {
    host_clock = real_clock_ops;
    system_calls_fail = false;
    have_good_reading = false;
}

host_date_time host_now() {
    host_date_time t;
    host_clock.now(&t);
    return t;
}

int64_t host_monotonic_ms() { return host_clock.monotonic_ms(); }

int64_t host_coarse_ms() { return host_clock.coarse_ms(); }

void host_sleep_ms(int32_t ms) { host_clock.sleep_ms(ms); }

int64_t host_ms_since_1980(const host_date_time& t) {
    int64_t days = 0;
    for (int y = 1980; y < t.year; y++) days += leap(y) ? 366 : 365;
    for (int m = 1; m < t.month; m++) days += days_in_month(t.year, m);
    days += t.day - 1;
    return ((days * 24 + t.hour) * 60 + t.minute) * 60000 + int64_t(t.second) * 1000 + t.hundredth * 10;
}

host_date_time host_moment_at_ms_since_1980(int64_t ms) {
    host_date_time t;
    int64_t days = ms / 86400000;
    int64_t in_day = ms % 86400000;
    t.day_of_week = int((days + 2) % 7);  // 1 January 1980 was a Tuesday
    int year = 1980;
    while (days >= (leap(year) ? 366 : 365)) days -= leap(year++) ? 366 : 365;
    int month = 1;
    while (days >= days_in_month(year, month)) days -= days_in_month(year, month++);
    t.year = year;
    t.month = month;
    t.day = int(days) + 1;
    t.hour = int(in_day / 3600000);
    t.minute = int(in_day / 60000 % 60);
    t.second = int(in_day / 1000 % 60);
    t.hundredth = int(in_day % 1000 / 10);
    return t;
}

void host_clock_fail_system_calls(bool failing) { system_calls_fail = failing; }
