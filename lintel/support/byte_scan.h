// Finding the first of a few byte values in 16 bytes at once, for the scans that run over
// every byte of a display (text lines, the screen writer).
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Where the first byte equal to one of stops is among 16 bytes, 16 when none is. The bytes
// are compared at once (the compiler's vector extension: SSE2 on x86-64, plain words
// elsewhere); each lane gives 0 or 0xFF, so the first hit is the lowest set byte of the two
// halves taken in memory order.
template <uint8_t... stops>
size_t first_of_16(const uint8_t* bytes) {
    typedef uint8_t byte_block __attribute__((vector_size(16)));
    byte_block block;
    std::memcpy(&block, bytes, 16);
    byte_block hits = (byte_block(block == stops) | ...);
    uint64_t halves[2];
    std::memcpy(halves, &hits, 16);
    if constexpr (std::endian::native == std::endian::little) {
        if (halves[0] != 0) return size_t(std::countr_zero(halves[0])) / 8;
        if (halves[1] != 0) return 8 + size_t(std::countr_zero(halves[1])) / 8;
        return 16;
    }
    size_t i = 0;
    while (i < 16 && ((bytes[i] != stops) && ...)) i++;
    return i;
}
