// The caller's minutes: time used and left, the BBS event, and the checks that end a
// call on the time limit, carrier loss, keyboard inactivity and bad answers.
#pragma once
#include <cstdint>

constexpr int16_t no_event_minutes = 9999;

int16_t minutes_used();
int16_t minutes_left();  // also stored in PCBOARD.SYS
int16_t event_minutes();
bool check_event_limit(bool want_limit);
void check_time_limit();
void check_carrier();
void keyboard_timeout_expired();
void check_time_warning();
void disconnect_warning(int16_t minutes);
void show_time_left();
void add_credit_seconds(int32_t seconds);
void count_input_error(int16_t limit);

// Clears the re-entry guards.
void reset_time_limits();
