// The telnet option of the caller's line, on libtelnet: the door's offers (or, on a passive
// line, none), every telnet command taken out of the caller's bytes, Enter folded to one CR,
// byte 255 doubled on the way out, and the window size and terminal types the client
// reports. Pure filters around the protocol state.
#pragma once
#include <cstdint>
#include <string>

struct telnet_t;

// negotiate: the door answers the connection first and asks for what it wants (a listener
// of its own). passive: a socket a host hands over, which may carry plain bytes: the door
// asks nothing, only answers what the client asks and removes its commands.
enum class line_telnet_mode : uint8_t { negotiate, passive };

// The terminal types a client names (TTYPE), kept bounded whatever it sends.
constexpr int line_telnet_type_count = 4;
constexpr int line_telnet_type_length = 40;

struct line_telnet {
    telnet_t* protocol = nullptr;
    line_telnet_mode mode = line_telnet_mode::negotiate;
    bool after_cr = false;  // the last byte passed on was CR: a NUL or LF now ends the Enter
    // In what follows a subnegotiation longer than libtelnet keeps (16 KiB): libtelnet then
    // hands the rest on as data, which is dropped up to the IAC SE that ends it.
    bool skipping = false;
    int rows = 0;  // the client's window (NAWS), 0 until it reports one
    int columns = 0;
    bool window_settled = false;  // the client reported its window or refused to
    bool types_settled = false;   // the client named its first terminal type or refused to
    // The names, lower case, printable ASCII only; asking stops at a repeat or the limit.
    std::string types[line_telnet_type_count];
    int type_count = 0;
    bool types_done = false;  // no more names are asked for or kept
    // The command being read from the caller's bytes, to see refusals libtelnet keeps to
    // itself (a WONT answering the door's DO): 0 data, 1 after IAC, 2 after WILL, WONT, DO or
    // DONT (command holds it), 3 inside a subnegotiation, 4 after IAC there.
    uint8_t command_stage = 0;
    uint8_t command = 0;
    // Where the protocol's output goes during the current call.
    std::string* to_door = nullptr;
    std::string* to_caller = nullptr;
};

// Starts the protocol on a fresh state. Negotiating, appends the door's offers to to_caller:
// WILL ECHO, WILL and DO SUPPRESS-GO-AHEAD, WILL and DO BINARY, DO NAWS, DO TTYPE. Passive,
// appends nothing and counts the window and types as settled. False when libtelnet cannot
// start.
bool line_telnet_start(line_telnet& state, std::string& to_caller,
                       line_telnet_mode mode = line_telnet_mode::negotiate);
// The caller's bytes: their data goes to to_door (never more bytes than count), the answers
// the protocol owes to to_caller. The door agrees to ECHO, SUPPRESS-GO-AHEAD and BINARY (and,
// negotiating, to the window size and terminal type it asked for) and refuses the rest; a
// request for a state already in effect gets no answer.
void line_telnet_from_caller(line_telnet& state, const uint8_t* bytes, int count, std::string& to_door,
                             std::string& to_caller);
// The door's bytes as the protocol sends them (255 doubled) appended to to_caller.
void line_telnet_to_caller(line_telnet& state, const uint8_t* bytes, int count, std::string& to_caller);
// Frees the protocol state.
void line_telnet_end(line_telnet& state);
