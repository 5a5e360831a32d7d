// The procedures the terminal calls in the folders above it, each doing nothing and
// answering no until registered.
#include "lintel/terminal/terminal_hooks.h"

namespace {

void do_nothing() {}
void no_limit(int16_t) {}
int16_t no_minutes() { return 0; }
void no_activity_set(uint8_t) {}
bool no_second(int) { return false; }
uint8_t no_activity() { return 0; }
bool no_key(uint8_t&) { return false; }
void write_nothing(std::string_view) {}
bool no_access(std::string_view, std::string_view) { return false; }

constexpr terminal_hooks_record unregistered = {
    do_nothing,      do_nothing, do_nothing,    do_nothing,    no_limit,  do_nothing,
    no_minutes,      do_nothing, do_nothing,    do_nothing,    no_second, no_activity,
    no_activity_set, no_key,     write_nothing, write_nothing, no_access,
};

}  // namespace

terminal_hooks_record terminal_hooks = unregistered;

void reset_terminal_hooks() { terminal_hooks = unregistered; }
