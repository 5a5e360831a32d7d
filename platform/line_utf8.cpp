// The door's bytes to the caller: the screen clear made to home the cursor, code page 437 as
// it is or as UTF-8; and UTF-8 from the caller back to code page 437.
#include "platform/line_utf8.h"

#include <cstring>

#include "platform/cp437.h"

namespace {

constexpr uint8_t esc = 0x1B;
constexpr uint8_t can = 0x18;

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

enum class escape_byte : uint8_t { text, sequence, clear, broken };

// One byte of the door's output as the escape state sees it: text, part of a sequence, the
// final byte of a screen clear, or a byte that broke a sequence off (then to be looked at
// afresh as text, which it may be, or an ESC starting another).
escape_byte step(line_escape& s, uint8_t b) {
    if (s.stage == 0) {
        if (b != esc) return escape_byte::text;
        s.stage = 1;
        return escape_byte::sequence;
    }
    if (s.stage == 1) {
        if (b == '[') {
            s.stage = 2;
            s.parameters = 0;
            return escape_byte::sequence;
        }
        s.stage = 0;
        // A two-byte sequence (ESC 7, ESC c) or an intermediate.
        return b < 0x20 || b > 0x7E ? escape_byte::broken : escape_byte::sequence;
    }
    if (b >= 0x20 && b <= 0x3F) {  // parameters and intermediates
        s.parameters = (s.parameters == 0 && b == '2') ? 1 : 2;
        return escape_byte::sequence;
    }
    s.stage = 0;
    if (b < 0x40 || b > 0x7E) return escape_byte::broken;  // not a final byte
    return b == 'J' && s.parameters == 1 ? escape_byte::clear : escape_byte::sequence;
}

// A broken-off sequence's last byte is looked at again from outside any sequence.
escape_byte step_again(line_escape& s, uint8_t b) {
    escape_byte kind = step(s, b);
    return kind == escape_byte::broken ? step(s, b) : kind;
}

constexpr char home[] = "\x1b[H";

void complete(char32_t c, std::string& out) {
    int b = unicode_to_cp437(c);
    if (b != 0) out += char(b);
}

}  // namespace

void line_utf8_to_caller(line_utf8& state, const uint8_t* bytes, int count, std::string& out) {
    for (int i = 0; i < count; i++) {
        if (state.screen.stage == 0) {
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
        escape_byte kind = step_again(state.screen, b);
        if (kind == escape_byte::text) {
            glyph(b, out);
            continue;
        }
        // ESC and the bytes of its sequence stay as they are.
        out += char(b);
        if (kind == escape_byte::clear) out += home;
    }
}

int line_clear_span(line_escape& state, const uint8_t* bytes, int count, bool* clear) {
    *clear = false;
    for (int i = 0; i < count; i++) {
        if (state.stage == 0) {
            const void* found = std::memchr(bytes + i, esc, size_t(count - i));
            if (!found) return count;
            i = int(static_cast<const uint8_t*>(found) - bytes);
        }
        if (step_again(state, bytes[i]) == escape_byte::clear) {
            *clear = true;
            return i + 1;
        }
    }
    return count;
}

void line_cp437_to_caller(line_escape& state, const uint8_t* bytes, int count, bool can_visible,
                          std::string& out) {
    while (count > 0) {
        bool clear = false;
        int n = line_clear_span(state, bytes, count, &clear);
        if (!can_visible) {
            out.append(reinterpret_cast<const char*>(bytes), size_t(n));
        } else {
            for (int i = 0; i < n; i++) out += bytes[i] == can ? '^' : char(bytes[i]);
        }
        if (clear) out += home;
        bytes += n;
        count -= n;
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
