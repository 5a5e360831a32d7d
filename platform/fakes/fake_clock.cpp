// The fake clock: the moment kept as milliseconds since 1 January 1980, beside a monotonic
// count that moves with it.
#include "platform/fakes/fake_clock.h"

namespace {

int64_t fake_ms = 0;
int64_t fake_monotonic = 0;
int32_t fake_advance_per_read = 0;
int64_t fake_slept = 0;

void fake_now(host_date_time* out) {
    *out = host_moment_at_ms_since_1980(fake_ms);
    fake_ms += fake_advance_per_read;
    fake_monotonic += fake_advance_per_read;
}

int64_t fake_monotonic_ms() { return fake_monotonic; }

void fake_sleep_ms(int32_t ms) {
    if (ms <= 0) return;
    fake_slept += ms;
    host_clock_advance(ms);
}

}  // namespace

void host_clock_use_fake(const host_date_time& start, int32_t advance_per_read_ms) {
    host_clock = host_clock_ops{fake_now, fake_monotonic_ms, fake_monotonic_ms, fake_sleep_ms};
    fake_ms = host_ms_since_1980(start);
    fake_monotonic = 1000000;
    fake_advance_per_read = advance_per_read_ms < 0 ? 0 : advance_per_read_ms;
    fake_slept = 0;
}

void host_clock_advance(int64_t ms) {
    if (ms <= 0) return;
    fake_ms += ms;
    fake_monotonic += ms;
}

void host_clock_set(const host_date_time& moment) { fake_ms = host_ms_since_1980(moment); }

int64_t host_clock_slept_ms() { return fake_slept; }
