// Date and time texts and counts from the host clock, and the delay on the host sleep that
// keeps queued output going to the line.
#include "lintel/support/clock_text.h"

#include "lintel/support/number_text.h"
#include "lintel/support/support_hooks.h"
#include "platform/host_clock.h"

cstr<8> date_text() {
    host_date_time now = host_now();
    cstr<8> out(two_digits(now.month));
    out.append("-");
    out.append(two_digits(now.day));
    out.append("-");
    out.append(two_digits(now.year - 1900));
    return out;
}

cstr<2> day_text() { return two_digits(host_now().day); }
cstr<2> month_text() { return two_digits(host_now().month); }
cstr<2> year_text() { return two_digits(host_now().year - 1900); }

cstr<8> time_text() {
    host_date_time now = host_now();
    cstr<8> out(two_digits(now.hour));
    out.append(":");
    out.append(two_digits(now.minute));
    return out;
}

int32_t seconds_now() {
    host_date_time now = host_now();
    return int32_t(now.hour) * 3600 + now.minute * 60 + now.second;
}

int32_t millis_now() {
    host_date_time now = host_now();
    return int32_t(now.hour) * 3600000 + now.minute * 60000 + now.second * 1000 + now.hundredth * 10;
}

int16_t minutes_now() {
    host_date_time now = host_now();
    return int16_t(now.hour * 60 + now.minute);
}

namespace {

// One sleep of a pause; text queued before it reaches the caller now, not after it.
void pause_step(int32_t ms) {
    if (!support_hooks.pause_on_line(ms)) host_sleep_ms(ms);
}

}  // namespace

void pause_millis(int32_t ms) {
    int64_t end = host_monotonic_ms() + (ms < 0 ? 0 : ms);
    for (int64_t left = end - host_monotonic_ms(); left > 0; left = end - host_monotonic_ms())
        pause_step(int32_t(left));
}

void delay_millis(int32_t ms) {
    constexpr int32_t longest_sleep = 100;  // keeps each sleep short, as a time slice is
    support_hooks.show_console();
    int32_t start = millis_now();
    int32_t end = start + (ms < 0 ? 0 : ms);
    int32_t now = start;
    do {
        int32_t step = end - now + 1;
        if (step > longest_sleep) step = longest_sleep;
        if (step < 1) step = 1;
        pause_step(step);
        now = millis_now();
    } while (now <= end && now >= start);  // earlier than the start: midnight passed
}
