// What support needs from the kit's folders above it (the sysop's screen, the caller's
// line, the logs, the fatal-error road), as procedures those folders register at start-up.
// Until registered each does nothing, so that support links and runs on its own.
#pragma once
#include <cstdint>
#include <string_view>

struct support_hooks_record {
    // Text on the sysop's screen alone.
    void (*local_write)(std::string_view text);
    // The sysop's screen brought up to date.
    void (*show_console)();
    // One sleep that keeps queued output going to the line; false when there is no line to
    // keep going (the caller then sleeps on the host clock).
    bool (*pause_on_line)(int32_t ms);
    // The kit's wait (queued output sent, the line looked at, the sysop's screen drawn, then
    // a block on the line and the keyboard) until input may be ready, a signal arrives or
    // timeout_ms pass. Unregistered it is the platform's wait alone.
    bool (*wait_for_input)(int32_t timeout_ms);
    // A line in the caller log, also shown to the caller.
    void (*log_message)(std::string_view text);
    // A line of the file layer's reports and traces, to the local screen or the debug log.
    void (*report_line)(std::string_view text);
    // The fatal-error road; detail, when not empty, is one more line of the report. Never
    // returns once registered.
    void (*fatal_report)(std::string_view text, std::string_view detail);
};

extern support_hooks_record support_hooks;

// Every procedure back to doing nothing.
void reset_support_hooks();
