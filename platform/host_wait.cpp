// The door's one blocking wait: poll() on the descriptors the devices registered, with a
// time-out; a descriptor that reports hang-up or error is dropped so the wait never spins,
// unless its owner reads what is still queued to the end.
#include "platform/host_wait.h"

#include <poll.h>

namespace {

struct watch_slot {
    int fd = -1;
    host_watch what = host_watch::input;
    int output_fd = -1;
    bool (*ready_now)() = nullptr;
    bool hung_up = false;
};

watch_slot slots[host_wait_slot_count];

bool valid_slot(int slot) { return slot >= 0 && slot < host_wait_slot_count; }

bool real_wait_for_input(int timeout_ms) {
    for (const watch_slot& s : slots)
        if (s.ready_now && s.ready_now()) return true;

    // One entry per descriptor and direction; owner[i] says which slot it belongs to.
    pollfd fds[host_wait_slot_count * 2];
    int owner[host_wait_slot_count * 2];
    bool for_input[host_wait_slot_count * 2];
    int n = 0;
    for (int i = 0; i < host_wait_slot_count; i++) {
        if (slots[i].fd >= 0) {
            fds[n] = {slots[i].fd, short(slots[i].what == host_watch::hang_up ? 0 : POLLIN), 0};
            for_input[n] = true;
            owner[n++] = i;
        }
        if (slots[i].output_fd >= 0) {
            fds[n] = {slots[i].output_fd, POLLOUT, 0};
            for_input[n] = false;
            owner[n++] = i;
        }
    }
    if (timeout_ms < 0) timeout_ms = 0;
    // With nothing to watch this is a plain sleep that a signal still ends.
    int ready = poll(n ? fds : nullptr, nfds_t(n), timeout_ms);
    if (ready <= 0) return false;  // time-out, or a signal (EINTR): the caller looks again
    for (int i = 0; i < n; i++) {
        short events = fds[i].revents;
        if (!(events & (POLLHUP | POLLERR | POLLNVAL))) continue;
        // poll() reports these on every call from now on: stop watching the slot, except the
        // input of an owner that reads to the end while bytes are still queued behind them.
        watch_slot& s = slots[owner[i]];
        s.hung_up = true;
        s.output_fd = -1;
        if (s.what != host_watch::input_to_end) s.fd = -1;
        else if (for_input[i] && (!(events & POLLIN) || (events & POLLNVAL))) s.fd = -1;
    }
    return true;
}

}  // namespace

const host_wait_device host_wait_real = {real_wait_for_input};
host_wait_device host_wait = host_wait_real;

void host_wait_watch(int slot, int fd, bool (*ready_now)(), host_watch what) {
    if (!valid_slot(slot)) return;
    slots[slot].fd = fd;
    slots[slot].what = what;
    slots[slot].ready_now = ready_now;
    slots[slot].hung_up = false;
    if (fd < 0 && !ready_now) slots[slot].output_fd = -1;
}

void host_wait_want_output(int slot, int fd) {
    if (!valid_slot(slot)) return;
    slots[slot].output_fd = slots[slot].hung_up ? -1 : fd;
}

bool host_wait_hung_up(int slot) { return valid_slot(slot) && slots[slot].hung_up; }

bool host_wait_for_input(int timeout_ms) { return host_wait.wait_for_input(timeout_ms); }

void reset_host_wait() {
    host_wait = host_wait_real;
    for (watch_slot& s : slots) s = watch_slot();
}
