// The in-memory line: the caller's bytes and the door's in two strings, with room, carrier
// and the modem lines set by the test.
#include "platform/fakes/fake_line.h"

#include <cstring>

#include "platform/host_clock.h"

namespace {

bool fake_usable() { return fake_line.opened && fake_line.alive; }

bool fake_open(int port) {
    if (!fake_line.open_error.empty()) return false;
    fake_line.opened = true;
    fake_line.opened_port = port;
    return true;
}
void fake_close() { fake_line.opened = false; }
int fake_read(uint8_t* bytes, int max) {
    if (!fake_usable() || max <= 0) return 0;
    int n = int(fake_line.to_door.size()) < max ? int(fake_line.to_door.size()) : max;
    std::memcpy(bytes, fake_line.to_door.data(), size_t(n));
    fake_line.to_door.erase(0, size_t(n));
    return n;
}
int fake_write(const uint8_t* bytes, int count) {
    if (!fake_usable() || count <= 0) return 0;
    fake_line.write_calls++;
    int n = count;
    if (fake_line.write_room >= 0 && n > fake_line.write_room) n = fake_line.write_room;
    fake_line.from_door.append(reinterpret_cast<const char*>(bytes), size_t(n));
    if (fake_line.write_room >= 0) fake_line.write_room -= n;
    return n;
}
bool fake_send_left(int) { return true; }
bool fake_waiting_for_room() { return false; }
// A wait that finds nothing passes its time on the host sleep (the fake clock in tests).
bool fake_wait_writable(int timeout_ms) {
    fake_line.wait_calls++;
    if (fake_usable() && fake_line.write_room != 0) return true;
    host_sleep_ms(timeout_ms);
    if (fake_line.write_room >= 0) fake_line.write_room += fake_line.room_per_wait;
    return false;
}
bool fake_wait_readable(int timeout_ms) {
    fake_line.wait_calls++;
    if (fake_usable() && !fake_line.to_door.empty()) return true;
    host_sleep_ms(timeout_ms);
    return false;
}
bool fake_alive() { return fake_usable(); }
bool fake_carrier() { return fake_usable() && fake_line.carrier; }
bool fake_cts() { return fake_line.cts; }
void fake_set_dtr(bool on) { fake_line.dtr = on; }
void fake_set_rts(bool on) { fake_line.rts = on; }
void fake_drop_output() { fake_line.drop_calls++; }
void fake_pause_output(bool on) { fake_line.output_paused = on; }
int fake_no_fd() { return -1; }
int fake_caller_rows() { return fake_line.caller_rows; }
const char* fake_terminal() { return fake_line.terminal.c_str(); }
const char* fake_open_error() { return fake_line.open_error.c_str(); }

}  // namespace

const host_line_device host_line_fake = {
    fake_open, fake_close, fake_read, fake_write, fake_send_left, fake_waiting_for_room,
    fake_wait_writable, fake_wait_readable,
    fake_alive, fake_carrier, fake_cts, fake_set_dtr, fake_set_rts, fake_no_fd, fake_no_fd,
    fake_caller_rows, fake_drop_output, fake_pause_output, fake_terminal, fake_open_error,
};
fake_line_state fake_line;

void host_line_use_fake() {
    fake_line = fake_line_state();
    host_line = host_line_fake;
}
