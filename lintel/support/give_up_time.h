// Polite waiting: the rest of the time slice given to other programs by blocking on the
// watched inputs (the caller's line and the local keyboard) until the clock's next second,
// when the once-a-second checks (time limit, keyboard time-out, status line) are due.
#pragma once
#include <cstdint>

// 3 not yet detected; 2 none (the host scheduler takes the place of a multitasker).
extern uint8_t multitasker_mode;

void reset_give_up_time();
// Blocks until input may be ready, a signal arrives or the next second begins.
void give_up_time();
// How long give_up_time blocks at most from now: to the start of the clock's next second.
int give_up_time_ms();
