// The caller's minutes from the PCBOARD.SYS image, the BBS event, and the checks that end
// a call: time limit, carrier, keyboard time-out, warnings and bad answers.
#include "lintel/terminal/time_limits.h"

#include "platform/host_process.h"
#include "platform/host_wait.h"

#include "lintel/serial/com_driver.h"
#include "lintel/support/byte_fields.h"
#include "lintel/support/caller_record.h"
#include "lintel/support/clock_text.h"
#include "lintel/support/pcboard_layout.h"
#include "lintel/terminal/caller_log.h"
#include "lintel/terminal/line_input.h"
#include "lintel/terminal/macros.h"
#include "lintel/terminal/output.h"

namespace {

constexpr int minutes_per_day = 1440;
constexpr int carrier_recheck_ms = 1000;

// The checks put output, and output runs the checks again: each guard makes a nested
// call return at once. The time limit needs none: it ends the call before it puts output,
// so a nested check finds the call ended.
bool carrier_running = false;
bool credit_running = false;

int16_t sys_value(int offset) { return get_i16(caller.pcboard_sys, offset); }
void set_sys_value(int offset, int value) { put_u16(caller.pcboard_sys, offset, uint16_t(int16_t(value))); }

// A time of day before the log-on minute belongs to the next day.
int after_logon(int minute_of_day) {
    return minute_of_day < sys_value(sys_logon_minute) ? minute_of_day + minutes_per_day
                                                               : minute_of_day;
}

// Characters from..from+1 of the event time (fewer at the text's end) as a number; a
// part that is empty or holds anything but digits counts 0.
int two_digit_field(int from) {
    cstr<7> part = caller.system_settings.event_time.substr1(from, 2);
    if (part.empty()) return 0;
    int value = 0;
    for (int pos = 1; pos <= part.size(); pos++) {
        uint8_t c = part.at1(pos);
        if (c < '0' || c > '9') return 0;
        value = value * 10 + (c - '0');
    }
    return value;
}

bool timed_run_mode() { return caller.run_mode == '-' || caller.run_mode == 'N'; }

struct reentry_guard {
    bool& flag;
    explicit reentry_guard(bool& f) : flag(f) { flag = true; }
    ~reentry_guard() { flag = false; }
};

}  // namespace

void reset_time_limits() {
    carrier_running = false;
    credit_running = false;
}

int16_t minutes_used() {
    return int16_t(after_logon(minutes_now()) - sys_value(sys_logon_minute));
}

int16_t minutes_left() {
    int left = sys_value(sys_time_allowed) - minutes_used() + sys_value(sys_conference_add_time) +
               sys_value(sys_credit_minutes) + sys_value(sys_time_adjustment);
    set_sys_value(sys_minutes_left, left);
    return sys_value(sys_minutes_left);
}

int16_t event_minutes() {
    const pcboard_settings& s = caller.system_settings;
    if (!s.event_active) return no_event_minutes;
    int event = after_logon(60 * two_digit_field(1) + two_digit_field(4));
    int now = after_logon(minutes_now());
    return int16_t(event - (now + s.event_margin));
}

bool check_event_limit(bool want_limit) {
    const pcboard_settings& s = caller.system_settings;
    if (!s.event_active) return false;
    if (!s.event_no_cut && event_minutes() < minutes_left()) {
        if (caller.event_notice_pending) {
            // A caller who arrives inside the margin is told 0, not the unsigned wrap of a
            // negative count (65,534 minutes).
            int16_t to_event = event_minutes();
            param_5w = uint16_t(to_event < 0 ? 0 : to_event);
            put_macro_line("$WHITE$Time limit reduced from ($TIME$) because an event is scheduled in $5W$ minutes.");
            caller.event_notice_pending = false;
        }
        set_sys_value(sys_conference_add_time, sys_value(sys_conference_add_time) + event_minutes() -
                                               sys_value(sys_minutes_left));
    }
    if (want_limit) return minutes_left() >= event_minutes();
    return event_minutes() + s.event_margin < 1;
}

void check_time_limit() {
    if (timed_run_mode() && !caller.chat_active && minutes_left() <= 0 && !caller.end_of_call) {
        caller.end_of_call = true;
        put_newline();
        log_message("Time Limit Exceeded!", true);
    }
}

void check_carrier() {
    if (carrier_running) return;
    reentry_guard guard(carrier_running);
    if (caller.local_login) {
        // No line to lose, but the host's hang-up or termination signal, or the local
        // terminal going away, still ends the call.
        if (host_hangup_signalled() || host_wait_hung_up(host_wait_keyboard_slot)) caller.end_of_call = true;
        return;
    }
    if (com_carrier()) return;
    if (caller.end_of_call || caller.logged_off) return;
    delay_millis(carrier_recheck_ms);
    if (!com_carrier() && timed_run_mode()) {
        put_newline();
        log_message("Carrier Lost ...", true);
    }
    caller.end_of_call = true;
}

void keyboard_timeout_expired() {
    put_newline();
    log_message("Keyboard Time Expired!", true);
    caller.end_of_call = true;
}

void check_time_warning() {
    int16_t left = minutes_left();
    if (left == caller.time_warning_last || caller.run_mode != '-') return;
    caller.time_warning_last = left;
    if (left < 5) {
        erase_prompt_line(0);
        disconnect_warning(left);
        put_bell();
        force_prompt_redisplay();
    }
}

void disconnect_warning(int16_t minutes) {
    param_5w = uint16_t(minutes < 0 ? 0 : minutes);
    put_macro_text("$RED$Warning: Automatic disconnect in ($5W$) minute");
    put_line(minutes == 1 ? "! " : "s! ");
}

void show_time_left() { put_macro_text("$YELLOW$($RED$@TIMELEFT@ left$YELLOW$) "); }

void add_credit_seconds(int32_t seconds) {
    if (credit_running) return;
    reentry_guard guard(credit_running);
    int32_t minutes = seconds / 60;
    set_sys_value(sys_credit_minutes, sys_value(sys_credit_minutes) + minutes);
    if (minutes > 0) check_event_limit(true);
}

void count_input_error(int16_t limit) {
    if (limit <= 0) {
        caller.input_error_count = 0;
        return;
    }
    caller.input_error_count++;
    if (caller.input_error_count >= limit) {
        put_newline();
        log_message("Excessive Input Errors!", true);
        caller.end_of_call = true;
    }
}
