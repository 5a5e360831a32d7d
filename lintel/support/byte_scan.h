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

// A bit for each of 16 bytes equal to one of stops, bit 0 for the first byte. The bytes are
// compared at once (the compiler's vector extension: SSE2 on x86-64, plain words elsewhere);
// each lane gives 0 or 0xFF, and SSE2 gathers the lanes' top bits in one instruction.
template <uint8_t... stops>
uint32_t stops_in_16(const uint8_t* bytes) {
    typedef uint8_t byte_block __attribute__((vector_size(16)));
    byte_block block;
    std::memcpy(&block, bytes, 16);
    byte_block hits = (byte_block(block == stops) | ...);
#if defined(__SSE2__)
    return uint32_t(_mm_movemask_epi8(__m128i(hits)));
#else
    uint32_t mask = 0;
    for (int i = 0; i < 16; i++) mask |= uint32_t(hits[i] & 1) << i;
    return mask;
#endif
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
    typedef uint8_t byte_block __attribute__((vector_size(16)));
    byte_block block;
    std::memcpy(&block, bytes, 16);
    byte_block hits = byte_block(block < limit);
#if defined(__SSE2__)
    return uint32_t(_mm_movemask_epi8(__m128i(hits)));
#else
    uint32_t mask = 0;
    for (int i = 0; i < 16; i++) mask |= uint32_t(hits[i] & 1) << i;
    return mask;
#endif
}
