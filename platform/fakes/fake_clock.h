// The fake clock of the tests: a moment that stands still or moves on with each reading, and
// a sleep that only moves it, so that nothing waits for real.
#pragma once
#include <cstdint>

#include "platform/host_clock.h"

// Puts the fake clock in the table: it starts at the given moment, and every reading of
// host_now moves it on by advance_per_read_ms (0 = a fixed clock). reset_host_clock() puts the
// real clock back.
void host_clock_use_fake(const host_date_time& start, int32_t advance_per_read_ms = 0);
// Moves the fake clock on (dates roll over midnight and month ends).
void host_clock_advance(int64_t ms);
// Sets the fake clock to a moment.
void host_clock_set(const host_date_time& moment);
// Milliseconds slept through host_sleep_ms since the fake clock was put in.
int64_t host_clock_slept_ms();
