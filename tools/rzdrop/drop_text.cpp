// Code page 437 and UTF-8 for rzdrop's values and messages, on the platform's glyph table.
#include "tools/rzdrop/drop_text.h"

#include <cstdint>

#include "platform/cp437.h"

namespace {

bool is_control(uint8_t b) { return b < 32 || b == 127; }

// Decodes one UTF-8 character at text[*at] (well-formed only: no overlong form, surrogate or
// value past U+10FFFF); false for anything else.
bool next_utf8(std::string_view text, size_t* at, char32_t* out) {
    uint8_t lead = uint8_t(text[*at]);
    int more = 0;
    char32_t c = 0;
    uint8_t low = 0x80, high = 0xBF;
    if (lead < 0x80) {
        *out = lead;
        (*at)++;
        return true;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        more = 1, c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        more = 2, c = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        more = 3, c = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return false;
    }
    if (*at + size_t(more) >= text.size()) return false;
    for (int i = 1; i <= more; i++) {
        uint8_t b = uint8_t(text[*at + size_t(i)]);
        if (b < low || b > high) return false;
        low = 0x80, high = 0xBF;
        c = c << 6 | (b & 0x3F);
    }
    *at += size_t(more) + 1;
    *out = c;
    return true;
}

// True when the text is well-formed UTF-8 and holds a character beyond ASCII.
bool is_utf8_beyond_ascii(std::string_view text) {
    bool beyond = false;
    char32_t c = 0;
    for (size_t at = 0; at < text.size();) {
        if (!next_utf8(text, &at, &c)) return false;
        if (c >= 0x80) beyond = true;
    }
    return beyond;
}

}  // namespace

std::string drop_door_text(std::string_view raw) {
    std::string text(raw);
    for (char& ch : text)
        if (is_control(uint8_t(ch))) ch = ' ';
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
    if (!is_utf8_beyond_ascii(text)) return text;
    std::string door;
    char32_t c = 0;
    for (size_t at = 0; at < text.size() && next_utf8(text, &at, &c);) {
        int glyph = unicode_to_cp437(c);
        door += glyph != 0 ? char(glyph) : '?';
    }
    return door;
}

std::string drop_log_text(std::string_view text) {
    bool utf8 = true;
    char32_t c = 0;
    for (size_t at = 0; at < text.size() && utf8;) utf8 = next_utf8(text, &at, &c);
    std::string out;
    for (size_t at = 0; at < text.size();) {
        uint8_t b = uint8_t(text[at]);
        if (is_control(b)) {
            out += '?';
            at++;
        } else if (utf8 || b < 0x80) {
            size_t start = at;
            if (utf8) next_utf8(text, &at, &c);
            else at++;
            out.append(text.substr(start, at - start));
        } else {
            const cp437_utf8_form& form = cp437_utf8.form[b];
            out.append(form.bytes, form.length);
            at++;
        }
    }
    return out;
}
