// Copies of texts of a few hundred bytes at most, as 16-byte moves: at these sizes the
// string instruction a compiler may put for memcpy costs more than the copy itself.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

// Copies count bytes; the two ranges must not overlap.
inline void copy_short(void* to, const void* from, size_t count) {
    auto* out = static_cast<uint8_t*>(to);
    const auto* in = static_cast<const uint8_t*>(from);
    if (count >= 16) {
        size_t i = 0;
        for (; i + 16 <= count; i += 16) std::memcpy(out + i, in + i, 16);
        // The last part as a block ending at the end: the bytes it copies again are the same.
        if (i < count) std::memcpy(out + count - 16, in + count - 16, 16);
        return;
    }
    if (count >= 8) {
        std::memcpy(out, in, 8);
        std::memcpy(out + count - 8, in + count - 8, 8);
        return;
    }
    if (count >= 4) {
        std::memcpy(out, in, 4);
        std::memcpy(out + count - 4, in + count - 4, 4);
        return;
    }
    for (size_t i = 0; i < count; i++) out[i] = in[i];
}
