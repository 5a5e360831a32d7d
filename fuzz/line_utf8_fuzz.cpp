// Fuzzes the utf-8 option of the caller's line and the screen-clear rule of every line. The
// caller's bytes, in chunks of a size the input chooses, give never more bytes than came in
// and the same code page 437 as in one piece. The door's bytes go out as valid UTF-8, the
// same in chunks as in one piece, and come back as they went (with ESC [H after each screen
// clear, as the code page 437 line sends them too), except the control codes shown as
// pictures: a picture typed by the caller is never a control code.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/line_utf8.h"

namespace {

bool valid_utf8(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        uint8_t c = uint8_t(s[i]);
        size_t length = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        if (length == 0 || (length == 2 && c < 0xC2) || i + length > s.size()) return false;
        char32_t code = length == 1 ? c : c & (0x7F >> length);
        for (size_t k = 1; k < length; k++) {
            uint8_t next = uint8_t(s[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
            (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

// The controls an xterm-type terminal gets as they are; the other codes below 32 go out as
// pictures.
bool stays_control(uint8_t b) {
    return b == 0x00 || b == 0x07 || b == 0x08 || b == 0x09 || b == 0x0A || b == 0x0C || b == 0x0D ||
           b == 0x1B || b == 0x7F;
}

std::string from_caller(const uint8_t* bytes, size_t size, size_t chunk) {
    line_utf8 state;
    std::string out;
    for (size_t at = 0; at < size; at += chunk) {
        int count = int(size - at < chunk ? size - at : chunk);
        size_t before = out.size();
        line_utf8_from_caller(state, bytes + at, count, out);
        if (out.size() - before > size_t(count)) std::abort();
    }
    return out;
}

std::string to_caller(const uint8_t* bytes, size_t size, size_t chunk) {
    line_utf8 state;
    std::string out;
    for (size_t at = 0; at < size; at += chunk) {
        int count = int(size - at < chunk ? size - at : chunk);
        line_utf8_to_caller(state, bytes + at, count, out);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    size_t chunk = size_t(data[0] & 0x3F) + 1;
    const uint8_t* bytes = data + 1;
    size = size - 1;

    std::string typed = from_caller(bytes, size, chunk);
    if (typed != from_caller(bytes, size, size ? size : 1)) std::abort();

    std::string shown = to_caller(bytes, size, chunk);
    if (!valid_utf8(shown)) std::abort();
    if (shown != to_caller(bytes, size, size ? size : 1)) std::abort();

    line_escape escape;
    std::string plain;
    line_cp437_to_caller(escape, bytes, int(size), false, plain);
    std::erase_if(plain, [](char c) { return (uint8_t(c) < 0x20 || uint8_t(c) == 0x7F) && !stays_control(uint8_t(c)); });
    if (from_caller(reinterpret_cast<const uint8_t*>(shown.data()), shown.size(), chunk) != plain) std::abort();
    return 0;
}
