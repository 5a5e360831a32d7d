// Copies of texts of a few hundred bytes at most, as 16-byte moves: at these sizes the
// string instruction a compiler may put for memcpy costs more than the copy itself.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

// An empty step the compiler must assume changes value, so that it cannot reason about the
// loop around it as a whole.
inline void hide_from_optimiser(size_t& value) {
#if defined(__GNUC__)  // GCC and clang
    __asm__("" : "+r"(value));
#else
    (void)value;
#endif
}

// Copies count bytes; the two ranges must not overlap.
inline void copy_short(void* to, const void* from, size_t count) {
    auto* out = static_cast<uint8_t*>(to);
    const auto* in = static_cast<const uint8_t*>(from);
    if (count >= 16) {
        size_t i = 0;
        for (; i + 16 <= count; i += 16) {
            std::memcpy(out + i, in + i, 16);
            // Hides the step from the optimiser: seen whole, the loop is a copy of count bytes,
            // which GCC and clang turn back into their memcpy (a rep movs or a call).
            hide_from_optimiser(i);
        }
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
    // One to three bytes: first, middle and last cover them all, with no loop to be turned
    // into a call.
    if (count > 0) {
        out[0] = in[0];
        out[count / 2] = in[count / 2];
        out[count - 1] = in[count - 1];
    }
}
