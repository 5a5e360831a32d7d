// The door's standard error and terminal as the tests see them: in memory.
#pragma once
#include <string>

#include "platform/host_stdio.h"

// The fake of the tests: standard error collected, a terminal that gets the keys queued.
struct fake_door_stdio_state {
    bool error_separate = true;
    bool error_on_console = false;
    std::string error_text;   // every line written, each ending in LF
    bool has_terminal = false;
    bool terminal_taken = false;
    int terminal_given_back = 0;
    std::string typed;        // keys on the terminal; each wait takes all of them
    int terminal_waits = 0;
};
extern fake_door_stdio_state fake_door_stdio;
// Puts the fake in the table with a fresh state. reset_host_door_stdio() puts the real
// one back.
void host_door_stdio_use_fake();
