// Microsoft Binary Format reals: exponent byte last with bias 128, an implied leading 1
// bit, the sign in the top bit of the highest mantissa byte.
#include "lintel/support/mbf_real.h"

#include <cmath>

#include "lintel/support/number_text.h"

double mbf_single_value(const uint8_t bytes[4]) {
    // An exponent byte of 0 makes the number zero whatever the mantissa and sign bytes hold.
    if (bytes[3] == 0) return 0.0;
    // The implied 1 goes in at bit 23, where the sign bit was masked off. Bytes 00 00 00 81 give
    // mantissa 0x800000 and exponent 129 - 128 - 24 = -23, so the value is 1.0.
    uint32_t mantissa = 0x800000u | (uint32_t(bytes[2] & 0x7F) << 16) | (uint32_t(bytes[1]) << 8) | bytes[0];
    double value = std::ldexp(double(mantissa), int(bytes[3]) - 128 - 24);
    return (bytes[2] & 0x80) ? -value : value;
}

double mbf_double_value(const uint8_t bytes[8]) {
    if (bytes[7] == 0) return 0.0;
    // The five most significant mantissa bytes, as the 6-byte real keeps them.
    uint64_t mantissa = (uint64_t(0x80 | (bytes[6] & 0x7F)) << 32) | (uint64_t(bytes[5]) << 24) |
                        (uint64_t(bytes[4]) << 16) | (uint64_t(bytes[3]) << 8) | bytes[2];
    // The mantissa here has 40 bits, so 40 takes the place of the single's 24; bytes[0] and
    // bytes[1] do not count.
    double value = std::ldexp(double(mantissa), int(bytes[7]) - 128 - 40);
    return (bytes[6] & 0x80) ? -value : value;
}

int32_t mbf_single_to_long(const uint8_t bytes[4]) {
    double value = mbf_single_value(bytes);
    // Checked before the conversion, because converting a double outside the int32_t range is
    // undefined.
    if (value < -2147483646.0 || value > 2147483647.0) return 0;
    return int32_t(std::trunc(value));
}

cstr<10> mbf_single_to_text(const uint8_t bytes[4]) {
    return cstr<10>(real_to_text(mbf_single_value(bytes), 0, 0).view());
}

int32_t mbf_double_to_long(const uint8_t bytes[8]) {
    double value = std::trunc(mbf_double_value(bytes));
    if (value <= -2147483648.0) return INT32_MIN;
    if (value >= 2147483647.0) return INT32_MAX;
    return int32_t(value);
}

void long_to_mbf_single(int32_t value, uint8_t bytes[4]) {
    bytes[0] = bytes[1] = bytes[2] = bytes[3] = 0;
    if (value == 0) return;
    // Taken as a double, since -2147483648 has no positive counterpart in int32_t.
    double magnitude = std::fabs(double(value));
    int exponent = 0;
    double fraction = std::frexp(magnitude, &exponent);  // 0.5 <= fraction < 1
    uint32_t mantissa = uint32_t(std::llround(std::ldexp(fraction, 24)));
    // Rounding can carry into a 25th bit: 2147483647 becomes 0x1000000 with exponent 31, then
    // 0x800000 with exponent 32, and is stored as 2147483648.
    if (mantissa >= 0x1000000u) {
        mantissa >>= 1;
        exponent++;
    }
    bytes[0] = uint8_t(mantissa);
    bytes[1] = uint8_t(mantissa >> 8);
    bytes[2] = uint8_t(((mantissa >> 16) & 0x7F) | (value < 0 ? 0x80 : 0));
    bytes[3] = uint8_t(exponent + 128);
}
