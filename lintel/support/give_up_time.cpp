// Giving up the time slice: the kit's wait on the line and the keyboard until the next second
// of the clock, instead of a multitasker call.
#include "lintel/support/give_up_time.h"

#include "lintel/support/support_hooks.h"
#include "platform/host_clock.h"

uint8_t multitasker_mode = 3;

namespace {
constexpr uint8_t multitasker_unknown = 3;
constexpr uint8_t multitasker_none = 2;
}  // namespace

void reset_give_up_time() { multitasker_mode = multitasker_unknown; }

void give_up_time() {
    // The host's scheduler stands in for DESQview and DoubleDOS.
    if (multitasker_mode == multitasker_unknown) multitasker_mode = multitasker_none;
    support_hooks.wait_for_input(give_up_time_ms());
}

int give_up_time_ms() {
    // The clock gives hundredths: the wait ends at the boundary or up to 10 ms after it,
    // never before it, so that a second is never looked at twice.
    host_date_time now = host_now();
    return 1000 - now.hundredth * 10;
}
