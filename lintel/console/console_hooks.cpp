// The procedures the sysop's console calls in control, each doing nothing and answering no
// until registered.
#include "lintel/console/console_hooks.h"

namespace {

void no_log(std::string_view, bool) {}
void do_nothing() {}
int16_t no_minutes() { return 0; }
void no_credit(int32_t) {}

constexpr console_hooks_record unregistered = {no_log, do_nothing, no_minutes, no_credit};

}  // namespace

console_hooks_record console_hooks = unregistered;

void reset_console_hooks() { console_hooks = unregistered; }
