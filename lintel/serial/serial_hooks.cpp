// The procedures the serial line calls in the folders above it, each doing nothing until
// registered.
#include "lintel/serial/serial_hooks.h"

namespace {

void do_nothing() {}

constexpr serial_hooks_record unregistered = {do_nothing, do_nothing, do_nothing};

}  // namespace

serial_hooks_record serial_hooks = unregistered;

void reset_serial_hooks() { serial_hooks = unregistered; }
