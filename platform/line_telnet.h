// The telnet option of the caller's line, on libtelnet: the door's offers, every telnet
// command taken out of the caller's bytes, Enter folded to one CR, byte 255 doubled on the
// way out, and the window size the client reports. Pure filters around the protocol state.
#pragma once
#include <cstdint>
#include <string>

struct telnet_t;

struct line_telnet {
    telnet_t* protocol = nullptr;
    bool after_cr = false;  // the last byte passed on was CR: a NUL or LF now ends the Enter
    // In what follows a subnegotiation longer than libtelnet keeps (16 KiB): libtelnet then
    // hands the rest on as data, which is dropped up to the IAC SE that ends it.
    bool skipping = false;
    int rows = 0;  // the client's window (NAWS), 0 until it reports one
    int columns = 0;
    bool window_settled = false;  // the client reported its window or refused to
    // Where the protocol's output goes during the current call.
    std::string* to_door = nullptr;
    std::string* to_caller = nullptr;
};

// Starts the protocol on a fresh state and appends the door's offers to to_caller: WILL
// ECHO, WILL and DO SUPPRESS-GO-AHEAD, WILL and DO BINARY, DO NAWS. False when libtelnet
// cannot start.
bool line_telnet_start(line_telnet& state, std::string& to_caller);
// The caller's bytes: their data goes to to_door (never more bytes than count), the answers
// the protocol owes to to_caller.
void line_telnet_from_caller(line_telnet& state, const uint8_t* bytes, int count, std::string& to_door,
                             std::string& to_caller);
// The door's bytes as the protocol sends them (255 doubled) appended to to_caller.
void line_telnet_to_caller(line_telnet& state, const uint8_t* bytes, int count, std::string& to_caller);
// Frees the protocol state.
void line_telnet_end(line_telnet& state);
