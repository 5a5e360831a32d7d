// Microsoft Binary Format reals as PCBoard stores them: 4-byte singles and 8-byte doubles
// (mantissa bytes low first, sign in the top bit of the last mantissa byte, exponent last).
#pragma once
#include <cstdint>

#include "lintel/support/counted_string.h"

// The value of a 4-byte or 8-byte MBF number (exponent 0 is zero).
double mbf_single_value(const uint8_t bytes[4]);
double mbf_double_value(const uint8_t bytes[8]);
// The integer part; below -2147483646 or above 2147483647: 0.
int32_t mbf_single_to_long(const uint8_t bytes[4]);
// With no decimals, as real_to_text(value, 0, 0).
cstr<10> mbf_single_to_text(const uint8_t bytes[4]);
// Truncated to 32 bits; values outside that range are clamped to its ends.
int32_t mbf_double_to_long(const uint8_t bytes[8]);
// The MBF single nearest to a value (for writing PCBoard fields and in tests).
void long_to_mbf_single(int32_t value, uint8_t bytes[4]);
