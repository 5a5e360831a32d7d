// The in-memory line of the tests, in the place of the host endpoint behind a COM port.
#pragma once
#include <string>

#include "platform/host_line.h"

// The in-memory line of the tests. to_door is what the caller types (read by the
// door), from_door what the door sent. write_room limits how many bytes a write takes
// (-1 = unlimited), and a wait for room on a full line adds room_per_wait to it (the
// caller reading); each write call, each wait and each drop_output is counted. The line has
// no buffer of its own: what a write takes is sent, and nothing is ever left to send.
struct fake_line_state {
    bool opened = false;
    int opened_port = 0;
    std::string to_door;
    std::string from_door;
    int write_room = -1;
    int room_per_wait = 0;
    int write_calls = 0;
    int wait_calls = 0;
    int drop_calls = 0;
    bool output_paused = false;
    bool alive = true;
    bool carrier = true;
    bool cts = true;
    bool dtr = false;
    bool rts = false;
    int caller_rows = 0;
    std::string terminal;
    std::string open_error;  // when set, open fails with it
};
extern fake_line_state fake_line;
extern const host_line_device host_line_fake;

// Puts the in-memory line in the table with a fresh state. reset_host_line() puts the real
// endpoint back.
void host_line_use_fake();
