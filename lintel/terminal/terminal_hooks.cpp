// The procedures the terminal calls in the console above it, each doing nothing and
// answering no until registered.
#include "lintel/terminal/terminal_hooks.h"

namespace {

void do_nothing() {}
void no_activity_set(uint8_t) {}
bool no_second(int) { return false; }
uint8_t no_activity() { return 0; }

constexpr terminal_hooks_record unregistered = {
    do_nothing, do_nothing, no_second, no_activity, no_activity_set,
};

}  // namespace

terminal_hooks_record terminal_hooks = unregistered;

void reset_terminal_hooks() { terminal_hooks = unregistered; }
