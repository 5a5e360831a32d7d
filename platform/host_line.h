// The host endpoint behind a COM port: stdio, fd:N or a device path (LINTEL_COMn) with its
// options (telnet, telnet=passive, utf-8, cp437, auto), raw mode and its restore, carrier,
// DTR, RTS and CTS; what the line found out about the caller's terminal. Tests put their
// in-memory line in the table (platform/fakes/fake_line.h).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// The device table. Every operation works on the one open line; with no line open
// reads give nothing, writes take nothing and carrier is absent.
struct host_line_device {
    // Opens the endpoint of COM port (1 to 8) and puts a terminal into raw 8-bit mode.
    // False when the setting is wrong or the endpoint cannot be used (a closed descriptor,
    // one that is no terminal or socket, a path that cannot be opened or is no terminal);
    // open_error says why. The line then has no carrier.
    bool (*open)(int port);
    // Sends what the line still holds (waiting a short while for room), gives the endpoint
    // back as it was found and closes what open opened.
    void (*close)();
    // Reads what is waiting, at most max bytes, without blocking. Returns the count
    // (0 = nothing waiting, or only protocol bytes); a hang-up of the other end is noted
    // for carrier(). The line's options have turned the caller's bytes into code page 437.
    int (*read)(uint8_t* bytes, int max);
    // Takes as much of bytes as the line takes now, without blocking; returns the count
    // taken (0 = full or gone). The line has a transmit buffer, like a UART's FIFO: bytes
    // collect there and go to the endpoint when it fills, and before anything blocks (the
    // kit's wait through send_left, the waits below, sleeps, key reads, child programs, DTR
    // lowered, close). With options the bytes are converted as they are sent.
    int (*write)(const uint8_t* bytes, int count);
    // Sends what the transmit buffer holds, waiting at most max_ms for room (0 = only what
    // the endpoint takes now); true when nothing is left.
    bool (*send_left)(int max_ms);
    // True while the buffer holds bytes the endpoint had no room for at the last send: a
    // wait that blocks must also wake when the output descriptor has room, since the door
    // may have nothing more to write. False while the caller has paused output. Makes no
    // system call.
    bool (*waiting_for_room)();
    // Blocks until the line takes output (true) or timeout_ms passes, the line is gone or a
    // signal arrives (false); true at once while the transmit buffer has room.
    bool (*wait_writable)(int timeout_ms);
    // Blocks until a byte can be read (true) or timeout_ms passes, the line is gone or
    // a signal arrives (false). Only the caller's line is watched; the transmit buffer is
    // sent meanwhile.
    bool (*wait_readable)(int timeout_ms);
    // False once the endpoint can carry no more bytes: not open, the other end found gone
    // by a read, write or wait (end of file, hang-up, reset, broken pipe), or hung up by
    // lowering DTR. Makes no system call.
    bool (*alive)();
    // Carrier: DCD on a device with modem lines, else alive() after a look for a hang-up
    // and no SIGHUP/SIGTERM.
    bool (*carrier)();
    // CTS on a device with modem lines, else always on.
    bool (*cts)();
    void (*set_dtr)(bool on);
    void (*set_rts)(bool on);
    // Descriptors for the door's wait (-1 when there is none to poll).
    int (*input_fd)();
    int (*output_fd)();
    // The rows of the caller's screen when its terminal reported them, else 0.
    int (*caller_rows)();
    // Drops the door's bytes the transmit buffer has not sent yet (the kit emptied its own
    // transmit queue on purpose); protocol answers and bytes already converted still go.
    void (*drop_output)();
    // Pauses the door's bytes in the transmit buffer while on (the caller sent XOFF), as the
    // kit pauses its own queue; protocol answers still go. Hanging up and closing send them.
    void (*pause_output)(bool on);
    // What the line found out about the caller's terminal at open, as one ready line for
    // the logs ("terminal utf-8, 80x24, xterm-256color"); empty on a line without options.
    const char* (*terminal)();
    // Why the last open failed: one line that names the variable (empty after a good open).
    const char* (*open_error)();
};
extern host_line_device host_line;
extern const host_line_device host_line_real;

// A LINTEL_COMn value taken apart: the endpoint (empty = stdio) and its options.
struct host_line_setting {
    std::string endpoint;
    bool telnet = false;          // telnet or telnet=passive
    bool telnet_passive = false;  // telnet=passive: no request of the door's own, no wait
    bool utf8 = false;            // utf-8
    bool cp437 = false;           // cp437
    bool charset_auto = false;    // auto, and neither utf-8 nor cp437: the terminal is asked
    bool can_caret = false;       // can=^ without utf-8 or auto: CAN goes out as ^
};
// Splits value at its commas; false with error set to a one-line reason naming the
// variable and the offending option. utf-8 or cp437 wins over auto (the sysop's choice
// beats a helper's default); utf-8 with cp437, or telnet with telnet=passive, is an error.
bool host_line_parse_setting(std::string_view variable, std::string_view value, host_line_setting* setting,
                             std::string* error);

// True when LINTEL_COMn (port 1 to 8) puts the caller on standard input and output: stdio,
// with or without options, or unset.
bool host_line_on_stdio(int port);

// Real default table (closing any open real line first).
void reset_host_line();

// How long a child program's start waits for the line to take what it holds.
constexpr int host_line_child_send_ms = 1000;
