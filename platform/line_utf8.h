// The utf-8 option of the caller's line: code page 437 goes out as UTF-8 for an xterm-type
// terminal, UTF-8 comes in as code page 437. Pure filters; the state carries what a call
// leaves unfinished (an escape sequence, a character split across reads) to the next.
#pragma once
#include <cstdint>
#include <string>

struct line_utf8 {
    // To the caller: where an escape sequence stands.
    uint8_t escape = 0;      // 0 none, 1 after ESC, 2 inside ESC [
    uint8_t parameters = 0;  // inside ESC [: 0 none yet, 1 exactly "2", 2 anything else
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
