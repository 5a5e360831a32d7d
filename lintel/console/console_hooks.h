// What the sysop's console needs from control above it (the caller log, the caller's
// minutes, the carrier check), as procedures control registers at start-up. Until
// registered each does nothing and answers no.
#pragma once
#include <cstdint>
#include <string_view>

struct console_hooks_record {
    // A line in the caller log, shown to the caller as well when show is set.
    void (*log_message)(std::string_view text, bool show);
    // The call ended when the carrier is gone.
    void (*check_carrier)();
    // Minutes the caller has left; seconds given (or taken, when negative) on top.
    int16_t (*minutes_left)();
    void (*add_credit_seconds)(int32_t seconds);
};

extern console_hooks_record console_hooks;

// Every procedure back to doing nothing.
void reset_console_hooks();
