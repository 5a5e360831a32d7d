// The utf-8 option of the caller's line: code page 437 to UTF-8 with the screen clear made
// to home the cursor, and UTF-8 back to code page 437.
#include "platform/line_utf8.h"

#include "platform/cp437.h"

namespace {

constexpr uint8_t esc = 0x1B;

// Bytes below 32 and DEL that an xterm-type terminal must get as controls; the rest of
// them are shown as the PC's glyphs (CAN as an arrow, so that a refusal's CAN BS blank BS
// never rubs out the caller's text).
constexpr bool stays_control(uint8_t b) {
    return b == 0x00 || b == 0x07 || b == 0x08 || b == 0x09 || b == 0x0A || b == 0x0C || b == 0x0D ||
           b == esc || b == 0x7F;
}

struct control_table {
    bool keep[128];
};
constexpr control_table make_controls() {
    control_table t{};
    for (int b = 0; b < 128; b++) t.keep[b] = (b >= 0x20 && b < 0x7F) || stays_control(uint8_t(b));
    return t;
}
// Bytes that go out as they are.
constexpr control_table as_is = make_controls();

void glyph(uint8_t b, std::string& out) {
    if (b < 0x80 && as_is.keep[b]) out += char(b);
    else out.append(cp437_utf8.form[b].bytes, cp437_utf8.form[b].length);
}

// One byte inside an escape sequence: true when it belongs to the sequence.
bool in_sequence(line_utf8& s, uint8_t b, std::string& out) {
    if (s.escape == 1) {
        if (b == '[') {
            s.escape = 2;
            s.parameters = 0;
            out += char(b);
            return true;
        }
        s.escape = 0;
        if (b < 0x20 || b > 0x7E) return false;
        out += char(b);  // a two-byte sequence (ESC 7, ESC c) or an intermediate
        return true;
    }
    if (b >= 0x20 && b <= 0x3F) {  // parameters and intermediates
        s.parameters = (s.parameters == 0 && b == '2') ? 1 : 2;
        out += char(b);
        return true;
    }
    s.escape = 0;
    if (b < 0x40 || b > 0x7E) return false;  // not a final byte: the sequence was broken off
    out += char(b);
    // Such terminals clear without moving the cursor; a PC terminal homes it.
    if (b == 'J' && s.parameters == 1) out += "\x1b[H";
    return true;
}

void complete(char32_t c, std::string& out) {
    int b = unicode_to_cp437(c);
    if (b != 0) out += char(b);
}

}  // namespace

void line_utf8_to_caller(line_utf8& state, const uint8_t* bytes, int count, std::string& out) {
    for (int i = 0; i < count; i++) {
        if (state.escape == 0) {
            // A run of bytes that go out as they are is taken at once.
            int end = i;
            while (end < count && bytes[end] < 0x80 && bytes[end] != esc && as_is.keep[bytes[end]]) end++;
            if (end > i) {
                out.append(reinterpret_cast<const char*>(bytes + i), size_t(end - i));
                i = end - 1;
                continue;
            }
        }
        uint8_t b = bytes[i];
        if (state.escape != 0 && in_sequence(state, b, out)) continue;
        if (b == esc) state.escape = 1;
        glyph(b, out);
    }
}

void line_utf8_from_caller(line_utf8& state, const uint8_t* bytes, int count, std::string& out) {
    for (int i = 0; i < count; i++) {
        uint8_t b = bytes[i];
        if (state.needed != 0) {
            if (b >= state.low && b <= state.high) {
                state.code = (state.code << 6) | (b & 0x3F);
                state.low = 0x80;
                state.high = 0xBF;
                if (--state.needed == 0) complete(state.code, out);
                continue;
            }
            state.needed = 0;  // cut off: dropped, and b is looked at afresh
            state.low = 0x80;
            state.high = 0xBF;
        }
        if (b < 0x80) {
            out += char(b);
        } else if (b >= 0xC2 && b <= 0xDF) {
            state.code = b & 0x1F;
            state.needed = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            state.code = b & 0x0F;
            state.needed = 2;
            if (b == 0xE0) state.low = 0xA0;
            if (b == 0xED) state.high = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            state.code = b & 0x07;
            state.needed = 3;
            if (b == 0xF0) state.low = 0x90;
            if (b == 0xF4) state.high = 0x8F;
        }
        // Anything else (a stray continuation byte, C0, C1, F5-FF) is never valid: dropped.
    }
}
