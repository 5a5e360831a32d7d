// The door's one blocking wait: poll() on the caller's line and the local keyboard
// with a time-out. It only waits: the owners register their descriptors here, send and read
// themselves before and after it, and tests replace it.
#pragma once

// Slots of the wait: each device registers one descriptor in its own slot.
constexpr int host_wait_line_slot = 0;      // the caller's line, watched as the kit's driver says
constexpr int host_wait_keyboard_slot = 1;  // the local keyboard
constexpr int host_wait_slot_count = 2;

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
    // Bytes to read, also after a hang-up or error for as long as bytes are left: the owner
    // reads some after each wake, so that the end of file comes soon.
    input_to_end,
    // No bytes wanted now (the reader has no room for them): only a hang-up or error, which
    // drops the descriptor as for input.
    hang_up,
};

// Registers fd (-1 = none) and a "bytes already buffered" check (nullptr = none) in slot.
void host_wait_watch(int slot, int fd, bool (*ready_now)(), host_watch what = host_watch::input);
// Also wakes the wait when fd (-1 = no longer) can take output: output waits for room.
void host_wait_want_output(int slot, int fd);
// True once the slot's descriptor reported hang-up or error; cleared by host_wait_watch.
bool host_wait_hung_up(int slot);

// Waits through the table.
bool host_wait_for_input(int timeout_ms);

// Real default table, no descriptors watched.
void reset_host_wait();
