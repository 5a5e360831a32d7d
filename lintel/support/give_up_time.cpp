// Giving up the time slice: a short block on the watched inputs instead of a multitasker call.
#include "lintel/support/give_up_time.h"

#include "platform/host_wait.h"

uint8_t multitasker_mode = 3;

namespace {
constexpr uint8_t multitasker_unknown = 3;
constexpr uint8_t multitasker_none = 2;
}  // namespace

void reset_give_up_time() { multitasker_mode = multitasker_unknown; }

void give_up_time() {
    // The host's scheduler stands in for DESQview and DoubleDOS.
    if (multitasker_mode == multitasker_unknown) multitasker_mode = multitasker_none;
    host_wait_for_input(give_up_time_ms);
}
