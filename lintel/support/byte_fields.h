// Little-endian fields of record images: PCBOARD.SYS, USERS, rz.usr and rhymaze.dat are
// byte arrays read and written at their offsets, never by casting structs.
#pragma once
#include <cstdint>
#include <cstring>
#include <string_view>

#include "lintel/support/counted_string.h"

inline uint16_t get_u16(const uint8_t* image, int offset) {
    return uint16_t(image[offset] | (image[offset + 1] << 8));
}
inline int16_t get_i16(const uint8_t* image, int offset) { return int16_t(get_u16(image, offset)); }
inline uint32_t get_u32(const uint8_t* image, int offset) {
    return uint32_t(image[offset]) | (uint32_t(image[offset + 1]) << 8) |
           (uint32_t(image[offset + 2]) << 16) | (uint32_t(image[offset + 3]) << 24);
}
inline int32_t get_i32(const uint8_t* image, int offset) { return int32_t(get_u32(image, offset)); }

inline void put_u16(uint8_t* image, int offset, uint16_t v) {
    image[offset] = uint8_t(v);
    image[offset + 1] = uint8_t(v >> 8);
}
inline void put_u32(uint8_t* image, int offset, uint32_t v) {
    for (int i = 0; i < 4; i++) image[offset + i] = uint8_t(v >> (8 * i));
}
inline uint64_t get_u64(const uint8_t* image, int offset) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; i--) v = (v << 8) | image[offset + i];
    return v;
}
inline void put_u64(uint8_t* image, int offset, uint64_t v) {
    for (int i = 0; i < 8; i++) image[offset + i] = uint8_t(v >> (8 * i));
}

// A fixed-width text field of a record image (blank-padded, no length byte).
inline std::string_view get_chars(const uint8_t* image, int offset, int width) {
    return std::string_view(reinterpret_cast<const char*>(image + offset), size_t(width));
}
// Writes s into a fixed-width field, padded with pad and cut to the width.
inline void put_chars(uint8_t* image, int offset, int width, std::string_view s, char pad = ' ') {
    for (int i = 0; i < width; i++) image[offset + i] = uint8_t(size_t(i) < s.size() ? s[size_t(i)] : pad);
}

// A counted string stored in a record image: its length byte at offset, then N bytes.
template <int N>
cstr<N> get_counted(const uint8_t* image, int offset) {
    cstr<N> out;
    int n = image[offset] <= N ? image[offset] : N;
    out.assign(std::string_view(reinterpret_cast<const char*>(image + offset + 1), size_t(n)));
    return out;
}
// Writes a counted string image of capacity N; unused bytes past the length keep their content
// unless clear_rest is set, in which case they become 0.
template <int N>
void put_counted(uint8_t* image, int offset, std::string_view s, bool clear_rest = true) {
    int n = s.size() < size_t(N) ? int(s.size()) : N;
    image[offset] = uint8_t(n);
    if (n) std::memcpy(image + offset + 1, s.data(), size_t(n));
    if (clear_rest) std::memset(image + offset + 1 + n, 0, size_t(N - n));
}
