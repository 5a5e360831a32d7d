// The serial port driver: port resolution, the two 3000-byte ring queues, the
// receive-and-transmit service that stands for the interrupt handler, and the com_*
// operations of the interrupt and BIOS methods over the host line.
#pragma once
#include <cstdint>
#include <string_view>

#include "lintel/support/char_codes.h"

constexpr int com_queue_size = 3000;
constexpr int com_send_limit = 2700;  // a text waits for room above this many bytes
constexpr int com_room_level = 2400;  // ... until the queue is down to this many
constexpr uint8_t default_xoff_char = 19;  // Ctrl-S
constexpr uint8_t input_xoff_char = 255;   // while get_key waits for input
constexpr uint8_t abort_output_char = 11;  // Ctrl-K

// Waits for output that makes no progress (paused by XOFF, CTS low, the other end not
// reading) end after this long, or the shorter time once SIGHUP or SIGTERM asked the
// door to end; the unsent bytes are then dropped.
constexpr int com_stall_limit_ms = 30000;
constexpr int com_ending_stall_limit_ms = 2000;

// A ring of 3000 bytes with 1-based indices that wrap from 3000 to 1.
struct com_queue {
    int16_t write_index = 1;
    int16_t read_index = 1;
    int16_t count = 0;
    uint8_t bytes[com_queue_size + 1] = {};  // slot 0 unused: indices are 1-based
};

struct com_driver_state {
    uint16_t base_address = 0xFFFF;  // FFFFh: never resolved
    uint16_t irq = 0xFFFF;
    uint16_t vector = 0;
    uint16_t irq_mask = 0;
    bool vector_hooked = false;  // the interrupt method took over the port
    bool line_open = false;      // the host endpoint is open
    bool line_failed = false;    // the endpoint could not be opened: no carrier
    uint8_t xoff_char = default_xoff_char;
    bool output_paused = false;
    bool output_stuck = false;  // a wait for output timed out; later waits do not wait
    // com_carrier last found no carrier during the call: com_send drops its texts, as a modem
    // without carrier drops them. com_lower_dtr ends this (modem commands follow).
    bool carrier_gone = false;
    bool hung_up = false;  // com_lower_dtr ran since com_open
    com_queue receive;
    com_queue transmit;
};

extern com_driver_state com_driver;

// Fresh driver state (queues empty, nothing resolved). Does not touch the host line.
void reset_com_driver();

void com_open();
void com_close();
void com_send(std::string_view text);  // at most 255 bytes are sent
// com_send for the kit's lines put together (output's put_ended_lines): the whole text, which
// the caller keeps within the queue's room level.
void com_send_lines(std::string_view text);
// The BIOS method has no queue: the CR of a line end is parked here until the LF that follows
// it, so that both leave in one write. Any other driver call sends it first.
void com_send_line_end_start(std::string_view cr);
bool com_char_ready();
uint8_t com_read_char();
bool com_carrier();
// Blocks on the line alone until a byte is queued or timeout_ms pass (the keyboard is not
// looked at). False when there is no line to wait on.
bool com_wait_char(int32_t timeout_ms);
void com_flush();
void com_wait_room();
// One step of a pause of the door, which is a wait like any other: what the transmit queue
// holds goes to the line, blocking on it for at most ms. False when nothing was left to send
// (the pause then sleeps); output the caller has paused stays queued.
bool com_pause_on_line(int32_t ms);
void com_lower_dtr();
void com_raise_dtr();

// Empties both queues (write index 1, read index 1, count 0): the driver's part of com_purge.
void com_reset_queues();
// The byte that pauses output when received: 19 normally, 255 while get_key waits.
void com_set_xoff_char(uint8_t c);

// The receive-and-transmit service: takes what the line has received through the
// receive rules and sends what the transmit queue holds. Runs from the com_* calls
// and from the door's waits.
void com_service();
// What a wait of com_pump blocks on, and what it draws of the sysop's screen first. The
// waits for output and the driver's own reads block on the line alone: a local key waiting
// unread would end the general wait at once, over and over, and they read no keys.
enum class pump_wait {
    input,        // the line, the local keyboard and whatever else the door watches; all drawn
    line_input,   // the line alone, until it has bytes for the door or goes away; nothing drawn
    line_resume,  // the line alone while output is held back (the caller's XOFF, CTS low),
                  // until the byte that resumes it; all drawn, as the door may wait long
    line_room,    // the line alone, until it takes output or goes away; drawn when due
    cts_low,      // a sleep while CTS holds back output, which no wait can watch; drawn when due
};
// The kit's one wait. Every kind takes the same steps in the same order before it blocks:
// queued output goes to the line (so that an echo never waits behind the drawing), the line
// is looked at by the receive rules, the sysop's screen is drawn, then the block.
// For input: the queue is handed to the line and the line serviced here; unless that found
// the line gone, queued new bytes or took the caller's Ctrl-K, the line sends what its buffer
// holds and the platform's wait blocks on the line (also for room while output is left) and
// the local keyboard until input may be ready, a signal arrives or timeout_ms pass; true when
// input is (or may be) ready.
// On the line alone: the driver's waiting loops have just moved the queue to the line and
// looked at it themselves (what they found tells them whether to wait at all); a block until
// the line is ready as asked or timeout_ms pass; true when it is ready.
bool com_pump(int32_t timeout_ms, pump_wait what = pump_wait::input);
