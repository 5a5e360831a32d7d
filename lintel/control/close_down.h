// Close-down: the three endings of close_door and the dropped-call log-off.
#pragma once
#include <cstdint>

// Ends the program with exit code 0 (through host_exit).
void close_door(bool announce);
void log_off();
void log_caller_off(int16_t minutes);
