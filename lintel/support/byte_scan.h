// Finding the first of a few byte values in 16 bytes at once, for the scans that run over
// every byte of a display (text lines, the screen writer).
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// 16 bytes compared at once (the compiler's vector extension: SSE2 on x86-64, plain words
// elsewhere); each lane of a comparison gives 0 or 0xFF.
typedef uint8_t byte_block __attribute__((vector_size(16)));

inline byte_block load_16(const uint8_t* bytes) {
    byte_block block;
    std::memcpy(&block, bytes, 16);
    return block;
}

// A bit for each lane that a comparison set, bit 0 for the first: SSE2 gathers the lanes'
// top bits in one instruction.
inline uint32_t lanes_set(byte_block hits) {
#if defined(__SSE2__)
    return uint32_t(_mm_movemask_epi8(__m128i(hits)));
#else
    uint32_t mask = 0;
    for (int i = 0; i < 16; i++) mask |= uint32_t(hits[i] & 1) << i;
    return mask;
#endif
}

// A bit for each of 16 bytes equal to one of stops, bit 0 for the first byte.
template <uint8_t... stops>
uint32_t stops_in_16(const uint8_t* bytes) {
    byte_block block = load_16(bytes);
    return lanes_set((byte_block(block == stops) | ...));
}

// Where the first byte equal to one of stops is among 16 bytes, 16 when none is.
template <uint8_t... stops>
size_t first_of_16(const uint8_t* bytes) {
    uint32_t mask = stops_in_16<stops...>(bytes);
    return mask ? size_t(std::countr_zero(mask)) : 16;
}

// A bit for each of 16 bytes below limit, bit 0 for the first byte: one unsigned compare
// of the block, so that a scan for several control codes passes over text without any in
// a few instructions.
template <uint8_t limit>
uint32_t bytes_below_16(const uint8_t* bytes) {
    return lanes_set(byte_block(load_16(bytes) < limit));
}
