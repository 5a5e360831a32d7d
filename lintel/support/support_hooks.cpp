// The procedures support calls in the folders above it, each doing nothing until registered.
#include "lintel/support/support_hooks.h"

#include "platform/host_wait.h"

namespace {

void write_nothing(std::string_view) {}
void show_nothing() {}
bool no_line(int32_t) { return false; }
bool platform_wait(int32_t timeout_ms) { return host_wait_for_input(timeout_ms); }
void no_report(std::string_view, std::string_view) {}

constexpr support_hooks_record unregistered = {
    write_nothing, show_nothing, no_line, platform_wait, write_nothing, write_nothing, no_report,
};

}  // namespace

support_hooks_record support_hooks = unregistered;

void reset_support_hooks() { support_hooks = unregistered; }
