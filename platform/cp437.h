// Code page 437 and Unicode: the one table of the glyphs a PC shows for each byte, and the
// one UTF-8 encoder that the local console and the caller's line both send glyphs with.
#pragma once
#include <cstdint>

// The Unicode character shown for a code page 437 glyph: 0 shows as a blank, 1-31 and 127
// as the PC's pictures for control codes.
char32_t cp437_to_unicode(uint8_t glyph);
// The byte whose glyph is c: 32-126 and 128-255 only (a control code is never typed as a
// picture); 0 when code page 437 has no such character.
int unicode_to_cp437(char32_t c);

// Writes c (below U+10000, the range of the table) as UTF-8; returns the length, 1 to 3.
constexpr int utf8_encode(char32_t c, char out[3]) {
    if (c < 0x80) {
        out[0] = char(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = char(0xC0 | (c >> 6));
        out[1] = char(0x80 | (c & 0x3F));
        return 2;
    }
    out[0] = char(0xE0 | ((c >> 12) & 0x0F));
    out[1] = char(0x80 | ((c >> 6) & 0x3F));
    out[2] = char(0x80 | (c & 0x3F));
    return 3;
}

// Every glyph already encoded, so that whole screens go out without a call per byte.
struct cp437_utf8_form {
    uint8_t length;
    char bytes[3];
};
struct cp437_utf8_table {
    cp437_utf8_form form[256];
};
extern const cp437_utf8_table cp437_utf8;
