// Polite waiting: the rest of the time slice given to other programs by blocking briefly
// on the watched inputs (the caller's line and the local keyboard).
#pragma once
#include <cstdint>

// 3 not yet detected; 2 none (the host scheduler takes the place of a multitasker).
extern uint8_t multitasker_mode;
constexpr int give_up_time_ms = 100;

void reset_give_up_time();
void give_up_time();
