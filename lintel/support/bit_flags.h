// Bit tests and settings on bytes of records.
#pragma once
#include <cstdint>

inline bool bits_set(uint8_t byte, uint8_t mask) { return (byte & mask) != 0; }
inline void set_bits(uint8_t& byte, uint8_t mask, bool on) {
    byte = on ? uint8_t(byte | mask) : uint8_t(byte & uint8_t(255 - mask));
}
