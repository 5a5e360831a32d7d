// The auto charset of the caller's line: at open the terminal itself is asked, end to end
// through any host's own translation, whether it shows UTF-8. From column 1 the line sends
// two bytes that are one character in UTF-8 and two in code page 437, a cursor-position
// request, a CAN and a second request; the first answer's column tells a UTF-8 terminal (2)
// from an 8-bit one (3), the second whether CAN moves the cursor. The probe is then rubbed
// out. Pure filters: the caller's bytes lose the answers and keep everything typed.
#pragma once
#include <cstdint>
#include <string>

// How long the open waits for the answers; none by then means code page 437 (a terminal
// without ANSI answers nothing).
constexpr int line_probe_timeout_ms = 250;

// A caller's escape sequence longer than this is never a key: dropped whole.
constexpr int line_probe_sequence_max = 16;

struct line_probe {
    bool opening = false;  // the open still waits: what a read leaves unfinished is kept
    int64_t deadline_ms = 0;
    uint8_t due = 0;       // requests not answered yet
    uint8_t answered = 0;
    int columns[2] = {};   // the answers' columns
    // The caller's escape sequence being read: 0 none, 1 after ESC, 2 inside ESC [.
    uint8_t stage = 0;
    uint8_t kept = 0;                         // its first bytes, given back when it is a key
    char bytes[line_probe_sequence_max] = {};
    uint32_t length = 0;                      // all its bytes so far
    int numbers[2] = {};                      // its parameters, as an answer has them
    uint8_t number = 0;                       // which parameter is being read
    bool answer_shape = true;                 // digits and at most one ';' so far
};

// Appends the probe to to_caller and starts the wait for its answers.
void line_probe_start(line_probe& state, int64_t now_ms, std::string& to_caller);
// The caller's bytes, the answers taken out: the rest goes to keys (never more bytes than
// count). Every answer is removed until the time-out, and later while one is still due; a
// sequence too long for a key is dropped.
void line_probe_from_caller(line_probe& state, const uint8_t* bytes, int count, int64_t now_ms,
                            std::string& keys);
// True while the caller's bytes must pass line_probe_from_caller.
bool line_probe_filtering(const line_probe& state, int64_t now_ms);
// True once both answers came or the time-out passed.
bool line_probe_settled(const line_probe& state, int64_t now_ms);
// Ends the open's wait and appends what rubs the probe out (CR, blanks, CR); what is kept
// of an unfinished sequence stays for the next read, a lone ESC goes to keys.
void line_probe_finish(line_probe& state, std::string& to_caller, std::string& keys);
// The findings: the terminal answered; it shows UTF-8; a CAN moves its cursor (true when
// not measured, as on a PC terminal).
bool line_probe_answered(const line_probe& state);
bool line_probe_utf8(const line_probe& state);
bool line_probe_can_moves(const line_probe& state);
