// What the terminal needs from the sysop's console above it (the sysop's keys, the status
// line, what the caller is doing), as procedures the kit registers at start-up. Until
// registered each does nothing and answers no.
#pragma once
#include <cstdint>

struct terminal_hooks_record {
    // A key the sysop pressed on the local keyboard, handled.
    void (*sysop_key)();
    // The status line drawn in its normal layout; whether the second of the minute redraws
    // it; what the caller is doing, as the status line shows it.
    void (*show_status_line)();
    bool (*status_redraw_second)(int second);
    uint8_t (*activity)();
    void (*set_activity)(uint8_t code);
};

extern terminal_hooks_record terminal_hooks;

// Every procedure back to doing nothing.
void reset_terminal_hooks();
