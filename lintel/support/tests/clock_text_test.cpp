// Date and time texts from the clock, the counts of the day, and the delay that sleeps
// on the host clock and ends at midnight.
#include <gtest/gtest.h>

#include "lintel/support/clock_text.h"
#include "lintel/support/tests/support_test_setup.h"

using namespace support_test;

namespace {

TEST(clock_text, texts_and_counts) {
    struct row {
        host_date_time now;
        const char* date;
        const char* time;
        int32_t seconds;
        int32_t millis;
        int16_t minutes;
    };
    const row rows[] = {
        {moment(2005, 3, 9, 7, 5, 0, 0), "03-09-05", "07:05", 25500, 25500000, 425},
        {moment(1991, 4, 17, 21, 5, 30, 42), "04-17-91", "21:05", 75930, 75930420, 1265},
        {moment(1999, 12, 31, 23, 59, 59, 99), "12-31-99", "23:59", 86399, 86399990, 1439},
        {moment(2026, 1, 1, 0, 0, 0, 0), "01-01-26", "00:00", 0, 0, 0},
    };
    for (const row& r : rows) {
        host_clock_use_fake(r.now);
        EXPECT_EQ(date_text(), r.date);
        EXPECT_EQ(time_text(), r.time);
        EXPECT_EQ(seconds_now(), r.seconds);
        EXPECT_EQ(millis_now(), r.millis);
        EXPECT_EQ(minutes_now(), r.minutes);
    }
    host_clock_use_fake(moment(2005, 3, 9, 7, 5, 0, 0));
    EXPECT_EQ(month_text(), "03");
    EXPECT_EQ(day_text(), "09");
    EXPECT_EQ(year_text(), "05");
    reset_host_clock();
}

TEST(clock_text, delay_sleeps_its_time_and_ends_at_midnight) {
    host_clock_use_fake(moment(1991, 4, 17, 12, 0, 0, 0));
    delay_millis(1500);
    EXPECT_GE(host_clock_slept_ms(), 1500);
    EXPECT_LE(host_clock_slept_ms(), 1600);

    host_clock_use_fake(moment(1991, 4, 17, 23, 59, 59, 0));
    delay_millis(60000);
    EXPECT_LE(host_clock_slept_ms(), 1100);  // the clock passed midnight after about a second
    EXPECT_EQ(host_now().day, 18);

    host_clock_use_fake(moment(1991, 4, 17, 12, 0, 0, 0));
    delay_millis(0);
    EXPECT_GE(host_clock_slept_ms(), 1);  // at least one slice is given up
    reset_host_clock();
}

int last_wait_ms = -1;
bool record_wait(int timeout_ms) {
    last_wait_ms = timeout_ms;
    return false;
}

// The wait lasts to the start of the clock's next second, never less: the once-a-second
// checks are due then, and an idle door wakes once a second.
TEST(give_up_time, blocks_on_the_watched_inputs_until_the_next_second) {
    reset_host_wait();
    reset_give_up_time();
    host_wait.wait_for_input = record_wait;
    EXPECT_EQ(multitasker_mode, 3);
    const struct {
        int hundredth;
        int wait_ms;
    } cases[] = {{0, 1000}, {58, 420}, {99, 10}};
    for (const auto& c : cases) {
        host_date_time moment;
        moment.hour = 23;
        moment.minute = 59;
        moment.second = 59;
        moment.hundredth = c.hundredth;
        host_clock_use_fake(moment);
        give_up_time();
        EXPECT_EQ(last_wait_ms, c.wait_ms) << "at hundredth " << c.hundredth;
    }
    EXPECT_EQ(multitasker_mode, 2);  // detected once: the host scheduler, no multitasker
    reset_host_clock();
    reset_host_wait();
}

}  // namespace
