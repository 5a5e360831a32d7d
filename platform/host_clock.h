// The host clock: local date and time of day with hundredths, a monotonic millisecond count,
// and the sleep. Tests put their fake clock in the table (platform/fakes/fake_clock.h).
#pragma once
#include <cstdint>

struct host_date_time {
    int year = 1991;   // four digits
    int month = 1;     // 1 to 12
    int day = 1;       // 1 to 31
    int day_of_week = 2;  // 0 Sunday to 6 Saturday
    int hour = 0;      // 0 to 23
    int minute = 0;
    int second = 0;
    int hundredth = 0; // 0 to 99
};

struct host_clock_ops {
    void (*now)(host_date_time* out);
    // Milliseconds since an arbitrary start; never goes backwards.
    int64_t (*monotonic_ms)();
    // The same count at the granularity of the system's timer tick (a few ms), for rate
    // limits read many times a second: far cheaper than monotonic_ms. Never goes backwards.
    int64_t (*coarse_ms)();
    // Blocks for the given milliseconds (0 or less returns at once).
    void (*sleep_ms)(int32_t ms);
};
extern host_clock_ops host_clock;

// Puts back the real clock and sleep.
void reset_host_clock();

// The calls everyone makes.
host_date_time host_now();
int64_t host_monotonic_ms();
int64_t host_coarse_ms();
void host_sleep_ms(int32_t ms);

// A local moment as milliseconds since 1 January 1980 00:00 (no zones), and back: the clock
// counts on this way from its last reading when the host cannot give one.
int64_t host_ms_since_1980(const host_date_time& moment);
host_date_time host_moment_at_ms_since_1980(int64_t ms);

// Makes every system call of the real clock fail (true) or work again (false), as the wall
// clock of a 32-bit time_t fails after 2038: the date goes on from the last good reading and
// the monotonic counts never go back. reset_host_clock() turns it off.
void host_clock_fail_system_calls(bool failing);
