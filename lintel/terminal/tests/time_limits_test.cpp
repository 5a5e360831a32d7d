// Time used and left, midnight, the event limit and the checks that end a call, on the
// fake clock; what they show is read from the in-memory line.
#include "lintel/terminal/time_limits.h"

#include <gtest/gtest.h>

#include <string>

#include "lintel/serial/com_driver.h"
#include "lintel/support/byte_fields.h"
#include "lintel/support/caller_record.h"
#include "lintel/terminal/line_input.h"
#include "lintel/terminal/local_console.h"
#include "lintel/terminal/macros.h"
#include "lintel/terminal/output.h"
#include "platform/host_clock.h"
#include "platform/host_line.h"
#include "platform/host_process.h"
#include "platform/host_stdio.h"
#include "platform/host_wait.h"
#include "tests/support/kit_fixture.h"
#include "tests/support/pcboard_sys_offsets.h"

namespace {

// Stands in for the wait on input: the fake clock jumps ahead by the whole timeout and the answer
// is false, so a wait runs out at once without real time passing.
bool no_wait(int timeout_ms) {
    host_clock_advance(timeout_ms);
    return false;
}

// The sleep of check_carrier's one-second wait; may bring the carrier back.
bool carrier_back_after_sleep = false;
void sleep_and_maybe_reconnect(int32_t ms) {
    // The clock moves by the full sleep, so the time check_carrier spends can be measured with
    // host_monotonic_ms. The carrier comes back only after that, never before the wait.
    host_clock_advance(ms);
    if (carrier_back_after_sleep) fake_line.carrier = true;
}

// The date is the same for every call, so a time past midnight is simply a smaller hour on the
// same day. Midnight cases therefore test the wrap of the minute count, not a change of date.
host_date_time at(int hour, int minute) {
    host_date_time t;
    t.year = 1991;
    t.month = 4;
    t.day = 1;
    t.hour = hour;
    t.minute = minute;
    return t;
}

// Fixture with a remote caller, a fake clock and an in-memory line. gtest runs SetUp once per
// test, so tests that loop over cases call it again themselves to keep one case's record, clock
// and output from reaching the next.
class TimeLimits : public ::testing::Test {
protected:
    void SetUp() override {
        kit_test::start_world(at(10, 0));
        host_wait.wait_for_input = no_wait;
        // The flag lives outside the fixture, so a value set by a carrier case would otherwise
        // carry over into the next test.
        carrier_back_after_sleep = false;
        // A remote caller on the in-memory line: everything shown lands in from_door.
        caller.local_login = false;
        caller.com_port = 1;
        caller.bios_method = true;
        com_open();
    }
    void TearDown() override {
        reset_host_wait();
        reset_host_line();
        reset_host_clock();
    }

    // Writes the logon time as minutes since midnight and the allowance in minutes, both as 16-bit
    // fields of the record. 23:50 becomes 23 * 60 + 50 = 1430.
    void caller_times(int logon_hour, int logon_minute, int allowed) {
        put_u16(caller.pcboard_sys, test_sys::logon_minute, uint16_t(logon_hour * 60 + logon_minute));
        put_u16(caller.pcboard_sys, test_sys::time_allowed, uint16_t(allowed));
    }
    // Switches the event on and sets its time. The margin is the number of minutes before the
    // event at which the caller's time must be over; no_cut leaves the caller's minutes as they
    // are.
    void event_at(const char* time, int margin, bool no_cut = false) {
        caller.system_settings.event_active = true;
        caller.system_settings.event_time = time;
        caller.system_settings.event_margin = int16_t(margin);
        caller.system_settings.event_no_cut = no_cut;
    }
    // Searches everything sent since from_door was last emptied. A test that expects a message not
    // to be repeated must clear from_door first, or it finds the earlier one.
    static bool shown(const std::string& text) { return fake_line.from_door.find(text) != std::string::npos; }
    // Looks through all 25 rows of the local screen, joined without separators. It is needed for
    // text that the sysop sees but the line does not carry.
    static bool screen_shows(const std::string& text) {
        std::string screen;
        for (int row = 1; row <= 25; row++) screen += std::string(local_row_text(row).view());
        return screen.find(text) != std::string::npos;
    }
};

// Left is the allowance plus adjustment, conference time and credit, less the minutes used: 60 + 2
// + 3 - 4 - 30 = 31. A clock earlier than the logon gains a day: 5 - 1430 + 1440 = 15 used. An
// overrun stays negative: 10 - 40 = -30.
TEST_F(TimeLimits, MinutesUsedAndLeftAcrossMidnight) {
    struct minutes_case {
        int logon_h, logon_m, allowed, adjustment, add_time, credit, now_h, now_m;
        int want_used, want_left;
    };
    const minutes_case cases[] = {
        {14, 0, 30, 0, 0, 0, 14, 20, 20, 10},
        {14, 0, 30, 0, 0, 0, 14, 30, 30, 0},
        {23, 50, 30, 0, 0, 0, 0, 5, 15, 15},  // past midnight: the next day
        {10, 0, 60, 2, 3, -4, 10, 30, 30, 31},
        {10, 0, 10, 0, 0, 0, 10, 40, 40, -30},
    };
    for (size_t i = 0; i < std::size(cases); i++) {
        const minutes_case& c = cases[i];
        SCOPED_TRACE("case " + std::to_string(i));
        SetUp();
        caller_times(c.logon_h, c.logon_m, c.allowed);
        put_u16(caller.pcboard_sys, test_sys::time_adjustment, uint16_t(c.adjustment));
        put_u16(caller.pcboard_sys, test_sys::conference_add_time, uint16_t(c.add_time));
        // A negative credit is stored as its 16-bit two's complement, -4 as 65532, and has to
        // count as -4 again when the minutes are added up.
        put_u16(caller.pcboard_sys, test_sys::credit_minutes, uint16_t(c.credit));
        host_clock_use_fake(at(c.now_h, c.now_m));
        EXPECT_EQ(minutes_used(), c.want_used);
        EXPECT_EQ(minutes_left(), c.want_left);
        // minutes_left also leaves its result in the record. The field is read as signed because
        // an overrun is stored as a negative number.
        EXPECT_EQ(get_i16(caller.pcboard_sys, test_sys::minutes_left), c.want_left);
    }
}

// With 30 minutes from 14:00, the call ends at 14:30, when exactly 0 are left, not a minute later.
// Run modes R and K run on past the limit, and so does a caller in chat.
TEST_F(TimeLimits, TimeLimitEndsOnlyTimedCallsOutsideChat) {
    struct limit_case {
        char run_mode;
        bool chat;
        int now_m;
        bool ends;
    };
    const limit_case cases[] = {
        {'-', false, 20, false}, {'-', false, 30, true}, {'N', false, 31, true},
        {'R', false, 30, false}, {'-', true, 30, false}, {'K', false, 45, false},
    };
    for (size_t i = 0; i < std::size(cases); i++) {
        const limit_case& c = cases[i];
        SCOPED_TRACE("case " + std::to_string(i) + " run mode " + c.run_mode);
        SetUp();
        caller_times(14, 0, 30);
        caller.run_mode = c.run_mode;
        caller.chat_active = c.chat;
        host_clock_use_fake(at(14, c.now_m));
        check_time_limit();
        EXPECT_EQ(caller.end_of_call, c.ends);
        EXPECT_EQ(shown("Time Limit Exceeded!"), c.ends);
    }
    // Once the call has ended the message is not repeated.
    fake_line.from_door.clear();
    // The last case left run mode K and the clock at 14:45. With a timed mode and no chat the
    // limit applies again, so end_of_call is the one thing that keeps the message back.
    caller.run_mode = '-';
    caller.chat_active = false;
    caller.end_of_call = true;
    check_time_limit();
    EXPECT_FALSE(shown("Time Limit Exceeded!"));
}

// The result is event time less margin less clock: 22:00 - 5 - 21:40 gives 15. An event earlier in
// the day than the logon belongs to the next day: 02:00 seen from 23:30 is 120 + 1440 - 1410 =
// 150. Without an active event the answer is 9999, more than any day holds.
TEST_F(TimeLimits, EventMinutes) {
    struct event_case {
        bool active;
        const char* time;
        int margin, logon_h, logon_m, now_h, now_m;
        int want;
    };
    const event_case cases[] = {
        {false, "22:00", 5, 21, 0, 21, 40, 9999},
        {true, "22:00", 5, 21, 0, 21, 40, 15},
        {true, "02:00", 0, 23, 0, 23, 30, 150},  // the event is on the next day
        {true, "02:00", 0, 23, 0, 1, 30, 30},    // and so is the clock after midnight
        {true, "xx:30", 0, 0, 0, 0, 10, 20},      // a part that is no number counts 0
        {true, "1:5", 0, 0, 0, 0, 10, -10},       // "1:" is no number, nothing at 4-5
        {true, "00:5", 0, 0, 0, 0, 1, 4},         // a one-digit last part is a number
    };
    for (size_t i = 0; i < std::size(cases); i++) {
        const event_case& c = cases[i];
        SCOPED_TRACE("case " + std::to_string(i));
        SetUp();
        caller_times(c.logon_h, c.logon_m, 60);
        event_at(c.time, c.margin);
        // Must follow event_at, which always switches the event on.
        caller.system_settings.event_active = c.active;
        host_clock_use_fake(at(c.now_h, c.now_m));
        EXPECT_EQ(event_minutes(), c.want);
    }
}

// At 21:40 the allowance leaves 100 - 40 = 60 minutes, but the event less its margin leaves 15, so
// the smaller number wins. A minute later the limit is still 14 rather than 59, and the notice is
// not shown again.
TEST_F(TimeLimits, EventCutsTheTimeLeftWithOneNotice) {
    caller_times(21, 0, 100);  // 60 minutes left at 21:40
    event_at("22:00", 5);
    host_clock_use_fake(at(21, 40));
    EXPECT_TRUE(check_event_limit(true));
    EXPECT_TRUE(shown("Time limit reduced from (60) because an event is scheduled in 15 minutes."));
    EXPECT_EQ(minutes_left(), 15);
    EXPECT_FALSE(caller.event_notice_pending);
    fake_line.from_door.clear();
    host_clock_use_fake(at(21, 41));
    EXPECT_TRUE(check_event_limit(true));
    EXPECT_FALSE(shown("Time limit reduced"));
    EXPECT_EQ(minutes_left(), 14);
    // At the event time itself (the margin ahead of it) log_off's question answers true.
    EXPECT_FALSE(check_event_limit(false));
    // Five minutes past the margin's start, the event count is 22:00 - 5 - 22:00 = -5.
    host_clock_use_fake(at(22, 0));
    EXPECT_TRUE(check_event_limit(false));
}

// The count here is 22:00 - 5 - 21:58 = -3. The notice shows 0 in place of a negative number.
TEST_F(TimeLimits, CallerInsideTheEventMarginIsToldNoMinutes) {
    caller_times(21, 0, 100);
    event_at("22:00", 5);
    host_clock_use_fake(at(21, 58));  // 2 minutes to the event, inside its 5-minute margin
    check_event_limit(true);
    EXPECT_TRUE(shown("because an event is scheduled in 0 minutes."));
}

TEST_F(TimeLimits, EventWithoutCutLeavesTheTime) {
    caller_times(21, 0, 100);
    event_at("22:00", 5, true);
    host_clock_use_fake(at(21, 40));
    EXPECT_TRUE(check_event_limit(true));  // the event, not the allowance, governs
    // The event would leave 15 minutes, yet the allowance's 100 - 40 = 60 stays and the caller is
    // told nothing.
    EXPECT_EQ(minutes_left(), 60);
    EXPECT_TRUE(fake_line.from_door.empty());
    host_clock_use_fake(at(21, 59));
    // One minute before the event is already inside the 5-minute margin, but with no_cut the
    // margin does not make the answer true; only the event time does.
    EXPECT_FALSE(check_event_limit(false));
    host_clock_use_fake(at(22, 0));
    EXPECT_TRUE(check_event_limit(false));  // the event still starts at its time
}

// Credit counts in whole minutes with the fraction dropped toward zero: -60 seconds takes one
// minute, -59 takes none, and 300 adds five, so 3 goes to 2, 2 and then 7.
TEST_F(TimeLimits, CreditSecondsAndTheEventLimit) {
    caller_times(14, 0, 30);
    host_clock_use_fake(at(14, 27));
    ASSERT_EQ(minutes_left(), 3);
    add_credit_seconds(-60);
    EXPECT_EQ(minutes_left(), 2);
    add_credit_seconds(-59);  // whole minutes only, toward zero
    EXPECT_EQ(minutes_left(), 2);
    add_credit_seconds(300);
    EXPECT_EQ(minutes_left(), 7);

    SetUp();
    caller_times(21, 0, 100);
    event_at("22:00", 0);
    host_clock_use_fake(at(21, 59));
    // The allowance alone would leave 100 - 59 = 41 minutes; this call cuts them to the 1 before
    // the event, the state the credit is then added to.
    check_event_limit(true);
    ASSERT_EQ(minutes_left(), 1);
    add_credit_seconds(300);  // five more minutes cannot carry the caller past the event
    EXPECT_EQ(minutes_left(), 1);
}

// A lost carrier ends the call after a one-second wait, whatever the carrier does in that second;
// its return only suppresses the message. Once logged_off is set the loss is expected, so there is
// no wait, no message and no end_of_call.
TEST_F(TimeLimits, CarrierLoss) {
    struct carrier_case {
        const char* name;
        char run_mode;
        bool logged_off;
        bool comes_back;
        bool message;
        bool ends;
    };
    const carrier_case cases[] = {
        {"timed caller", '-', false, false, true, true},
        {"run mode N", 'N', false, false, true, true},
        {"run mode R ends silently", 'R', false, false, false, true},
        {"after log_off the hang-up is silent", '-', true, false, false, false},
        {"carrier back within the second still ends", '-', false, true, false, true},
    };
    for (size_t i = 0; i < std::size(cases); i++) {
        const carrier_case& c = cases[i];
        SCOPED_TRACE("case " + std::to_string(i) + ": " + c.name);
        SetUp();
        host_clock_use_fake(at(12, 0));
        host_clock.sleep_ms = sleep_and_maybe_reconnect;
        // With the local display off the message would not reach the screen that screen_shows
        // reads.
        caller.pcboard_sys[0] = '-';  // local display on
        caller.run_mode = c.run_mode;
        caller.logged_off = c.logged_off;
        carrier_back_after_sleep = c.comes_back;
        fake_line.carrier = false;
        fake_line.alive = true;
        int64_t start = host_monotonic_ms();
        check_carrier();
        EXPECT_EQ(caller.end_of_call, c.ends);
        // The sysop reads it; a line without carrier is sent nothing.
        EXPECT_EQ(screen_shows("Carrier Lost ..."), c.message);
        EXPECT_FALSE(shown("Carrier Lost ..."));
        int64_t waited = host_monotonic_ms() - start;
        if (c.logged_off) {
            EXPECT_EQ(waited, 0);
        } else {
            // The fake sleep moves the clock by exactly what was asked for, so the wait must come
            // to one second, with under 100 ms to spare for anything else.
            EXPECT_GE(waited, 1000);
            EXPECT_LT(waited, 1100);
        }
    }
    // Carrier present or a local caller: nothing happens.
    SetUp();
    check_carrier();
    EXPECT_FALSE(caller.end_of_call);
    // A local caller has no line to lose, so the missing carrier must not count.
    caller.local_login = true;
    fake_line.carrier = false;
    check_carrier();
    EXPECT_FALSE(caller.end_of_call);
    // The host's hang-up or termination signal ends even a local caller's run, silently.
    host_signal_hangup_for_test();
    check_carrier();
    EXPECT_TRUE(caller.end_of_call);
    EXPECT_FALSE(shown("Carrier Lost ..."));
}

// The steps share one call, without SetUp between them, because the test is about remembering the
// last minute value warned of. The value compared is the real one, not the one shown: 0 and -2
// both read (0), yet each gets its warning.
TEST_F(TimeLimits, DisconnectWarningOncePerMinuteValue) {
    caller_times(14, 0, 30);
    struct warning_case {
        int now_m;
        const char* want;  // nullptr: no warning
    };
    const warning_case steps[] = {
        {20, nullptr},                                            // 10 left
        {26, "Warning: Automatic disconnect in (4) minutes! \r\n"},
        {26, nullptr},                                            // the same minute again
        {29, "Warning: Automatic disconnect in (1) minute! \r\n"},
        {30, "Warning: Automatic disconnect in (0) minutes! \r\n"},
        {32, "Warning: Automatic disconnect in (0) minutes! \r\n"},  // -2 shows 0
    };
    for (size_t i = 0; i < std::size(steps); i++) {
        SCOPED_TRACE("step " + std::to_string(i));
        // Each step must see only its own output, or the warning from the step before would be
        // found again.
        fake_line.from_door.clear();
        host_clock_use_fake(at(14, steps[i].now_m));
        check_time_warning();
        if (steps[i].want) {
            EXPECT_TRUE(shown(steps[i].want)) << fake_line.from_door;
            EXPECT_TRUE(shown("\a"));
        } else {
            EXPECT_FALSE(shown("Warning"));
        }
    }
    // Other run modes are never warned.
    SetUp();
    caller_times(14, 0, 30);
    // Run mode N is ended by the time limit, as the limit cases show, but gets no warning even
    // with 2 minutes left.
    caller.run_mode = 'N';
    host_clock_use_fake(at(14, 28));
    check_time_warning();
    EXPECT_FALSE(shown("Warning"));
}

TEST_F(TimeLimits, ShowTimeLeft) {
    caller_times(14, 0, 30);
    host_clock_use_fake(at(14, 5));
    // Called for its side effect: it stores the 30 - 5 = 25 minutes in the record.
    minutes_left();
    show_time_left();
    EXPECT_TRUE(shown("(25 left) ")) << fake_line.from_door;
}

// The argument is the limit: 19 bad answers are allowed and the 20th in a row ends the call. An
// argument of 0 clears the count.
TEST_F(TimeLimits, InputErrorsEndTheCallAtTheLimit) {
    for (int i = 1; i < 20; i++) count_input_error(20);
    EXPECT_FALSE(caller.end_of_call);
    count_input_error(0);  // a good answer starts the count again
    // Without the reset, the first of these would be the 20th error and end the call.
    for (int i = 1; i < 20; i++) count_input_error(20);
    EXPECT_FALSE(caller.end_of_call);
    count_input_error(20);
    EXPECT_TRUE(caller.end_of_call);
    EXPECT_TRUE(shown("Excessive Input Errors!"));
    fake_line.from_door.clear();
    // Unlike the time limit message, this one does not stop once end_of_call is set.
    count_input_error(20);  // every further bad answer repeats it
    EXPECT_TRUE(shown("Excessive Input Errors!"));
}

TEST_F(TimeLimits, KeyboardTimeoutEndsTheCall) {
    // The function is the action taken on expiry, not the timer, so no clock has to be advanced
    // first.
    keyboard_timeout_expired();
    EXPECT_TRUE(caller.end_of_call);
    EXPECT_TRUE(shown("Keyboard Time Expired!"));
}

}  // namespace
