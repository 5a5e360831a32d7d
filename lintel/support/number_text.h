// Numbers as text and back: the decimal, hexadecimal and fixed-point forms the kit and the
// game show and store.
#pragma once
#include <cstdint>
#include <string_view>

#include "lintel/support/counted_string.h"

// Every character that is not a digit is dropped; the rest read as decimal; no digits: 0.
int32_t text_to_long(std::string_view text);
int16_t text_to_int(std::string_view text);
uint16_t text_to_word(std::string_view text);
cstr<8> int_to_text(int16_t value);
cstr<8> long_to_text(int32_t value);
cstr<8> word_to_text(uint16_t value);
// Exactly four upper-case hexadecimal digits.
cstr<4> word_to_hex(uint16_t value);
// Fixed notation, right-aligned in width, with that many decimals.
cstr<20> real_to_text(double value, int width, int decimals);
// 1234567 gives 1,234,567; a last k stays outside the grouping (12345k gives 12,345k).
cstr<128> insert_commas(std::string_view number);
// (number div 10) mod 10, then number mod 10.
cstr<2> two_digits(int32_t number);
