// What the serial line needs from the kit's folders above it (the output's purge on the
// caller's Ctrl-K, the sysop's screen while a wait blocks), as procedures those folders
// register at start-up. Until registered each does nothing.
#pragma once

struct serial_hooks_record {
    // Everything queued for the caller dropped, as the caller's Ctrl-K asks.
    void (*purge_output)();
    // The sysop's screen brought up to date.
    void (*show_console)();
    // The sysop's screen drawn when a drawing is due.
    void (*show_console_due)();
};

extern serial_hooks_record serial_hooks;

// Every procedure back to doing nothing.
void reset_serial_hooks();
