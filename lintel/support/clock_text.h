// The DOS clock as the kit reads it: date and time texts, seconds, milliseconds and minutes
// of the day, the delay and the pause.
#pragma once
#include <cstdint>

#include "lintel/support/counted_string.h"

cstr<8> date_text();   // MM-DD-YY
cstr<2> day_text();
cstr<2> month_text();
cstr<2> year_text();
cstr<8> time_text();   // HH:MM, 24-hour
int32_t seconds_now();
int32_t millis_now();
int16_t minutes_now();
// Waits the milliseconds on the host sleep, sending queued output to the line meanwhile;
// ends early when the clock passes midnight.
void delay_millis(int32_t ms);
// Waits exactly the milliseconds on the monotonic clock, sending queued output meanwhile.
void pause_millis(int32_t ms);
