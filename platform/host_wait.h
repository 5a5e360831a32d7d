// The door's one blocking wait: poll() on the caller's line and the local keyboard
// with a time-out. Devices register their descriptors here; tests replace the wait.
#pragma once

// Slots of the wait: each device registers one descriptor in its own slot.
constexpr int host_wait_line_slot = 0;      // the caller's line (com_pump looks at it first)
constexpr int host_wait_keyboard_slot = 1;  // the local keyboard
constexpr int host_wait_line_queued_slot = 2; // the line's own transmit buffer still to send
constexpr int host_wait_slot_count = 4;

// The replaceable part. wait_for_input blocks until a watched descriptor is
// readable, a ready_now check answers true, a signal arrives or timeout_ms passes.
// It answers true when input is (or may be) ready.
struct host_wait_device {
    bool (*wait_for_input)(int timeout_ms);
};
extern host_wait_device host_wait;
extern const host_wait_device host_wait_real;

// What a slot's descriptor is watched for.
enum class host_watch {
    // Bytes to read. A hang-up or error drops the descriptor from its slot, since poll()
    // would otherwise report it on every call.
    input,
    // Bytes to read, also after a hang-up or error for as long as bytes are left: the slot's
    // ready_now reads them, so that each wake takes some and the end of file comes soon.
    input_to_end,
    // No bytes wanted now (the reader has no room for them): only a hang-up or error, which
    // drops the descriptor as for input.
    hang_up,
};

// Registers fd (-1 = none) and a "bytes already buffered" check (nullptr = none) in slot.
void host_wait_watch(int slot, int fd, bool (*ready_now)(), host_watch what = host_watch::input);
// Also wakes the wait when fd (-1 = no longer) can take output: a transmit queue waits.
void host_wait_want_output(int slot, int fd);
// True once the slot's descriptor reported hang-up or error; cleared by host_wait_watch.
bool host_wait_hung_up(int slot);

// The line's transmit buffer registers how it is sent (nullptr = none): drain sends what it
// holds, waiting at most max_ms for room (0 = only what the endpoint takes now). Whatever
// blocks the process outside the wait (a sleep, a key read, a child program) drains first,
// so that nothing the door wrote waits behind it.
void host_wait_set_output_drain(void (*drain)(int max_ms));
void host_wait_drain_output(int max_ms);
// How long a child program's start waits for the line to take what it holds.
constexpr int host_wait_child_drain_ms = 1000;

// Waits through the table.
bool host_wait_for_input(int timeout_ms);

// Real default table, no descriptors watched.
void reset_host_wait();
