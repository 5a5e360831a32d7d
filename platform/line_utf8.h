// The door's bytes on their way to the caller's terminal: the screen clear made to home the
// cursor on every line, code page 437 as it is or (the utf-8 option) as UTF-8 for an
// xterm-type terminal, and UTF-8 from the caller back to code page 437. Pure filters; the
// state carries what a call leaves unfinished (an escape sequence, a character split across
// reads) to the next.
#pragma once
#include <cstdint>
#include <string>

// Where the door's output stands in an escape sequence.
struct line_escape {
    uint8_t stage = 0;       // 0 none, 1 after ESC, 2 inside ESC [
    uint8_t parameters = 0;  // inside ESC [: 0 none yet, 1 exactly "2", 2 anything else
};

// How many of bytes go out as they are: up to and including the final byte of the next
// screen clear (ESC [2J), when *clear is set and the line sends ESC [H after them, else all
// count. xterm-type terminals clear without moving the cursor; a PC terminal homes it.
int line_clear_span(line_escape& state, const uint8_t* bytes, int count, bool* clear);

// Appends bytes to out as they are, with ESC [H after each screen clear; with can_visible a
// CAN goes out as '^' (for a terminal where CAN moves nothing, so that the BS after a
// refusal's CAN rubs out the CAN and not the caller's text).
void line_cp437_to_caller(line_escape& state, const uint8_t* bytes, int count, bool can_visible,
                          std::string& out);

struct line_utf8 {
    line_escape screen;  // to the caller
    // From the caller: the character being put together.
    char32_t code = 0;
    uint8_t needed = 0;  // continuation bytes still to come
    uint8_t low = 0x80;  // range of the next continuation byte, narrower after E0, ED, F0
    uint8_t high = 0xBF; // and F4 so that overlong forms and surrogates are invalid
};

// Appends to out each byte as the UTF-8 of its code page 437 glyph; NUL, BEL, BS, TAB, LF,
// FF, CR, ESC with its sequence and DEL stay controls, and ESC [2J is followed by ESC [H.
void line_utf8_to_caller(line_utf8& state, const uint8_t* bytes, int count, std::string& out);
// Appends to out the code page 437 byte of each complete character; a character code page
// 437 lacks gives nothing, an invalid or cut-off sequence is dropped (the byte that cut it
// off starts afresh). Never more bytes than count.
void line_utf8_from_caller(line_utf8& state, const uint8_t* bytes, int count, std::string& out);
