// Numbers as text: digit-only reading, decimal and hexadecimal forms, fixed notation,
// comma grouping and two-digit fields.
#include "lintel/support/number_text.h"

#include <cmath>
#include <cstdio>

namespace {

// Decimal digits of an unsigned value, most significant first.
template <int N>
void append_decimal(cstr<N>& out, uint32_t value) {
    char digits[12];
    int n = 0;
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value);
    while (n) out.append_char(digits[--n]);
}

template <int N>
void append_signed(cstr<N>& out, int32_t value) {
    if (value < 0) {
        out.append_char('-');
        append_decimal(out, uint32_t(0) - uint32_t(value));
    } else {
        append_decimal(out, uint32_t(value));
    }
}

}  // namespace

int32_t text_to_long(std::string_view text) {
    if (text.size() > 128) text = text.substr(0, 128);
    // More digits than 32 bits hold wrap around (no undefined arithmetic).
    uint32_t value = 0;
    for (char c : text)
        if (c >= '0' && c <= '9') value = value * 10 + uint32_t(c - '0');
    return int32_t(value);
}

int16_t text_to_int(std::string_view text) { return int16_t(uint16_t(text_to_long(text))); }
uint16_t text_to_word(std::string_view text) { return uint16_t(text_to_long(text)); }

cstr<8> int_to_text(int16_t value) {
    cstr<8> out;
    append_signed(out, value);
    return out;
}

cstr<8> long_to_text(int32_t value) {
    cstr<12> full;
    append_signed(full, value);
    return cstr<8>(full.view());
}

cstr<8> word_to_text(uint16_t value) {
    cstr<8> out;
    append_decimal(out, value);
    return out;
}

cstr<4> word_to_hex(uint16_t value) {
    static const char hex[] = "0123456789ABCDEF";
    cstr<4> out;
    for (int shift = 12; shift >= 0; shift -= 4) out.append_char(hex[(value >> shift) & 15]);
    return out;
}

cstr<20> real_to_text(double value, int width, int decimals) {
    if (decimals < 0) decimals = 0;
    if (decimals > 15) decimals = 15;
    if (width < 0) width = 0;
    if (width > 20) width = 20;
    if (!std::isfinite(value)) value = 0;
    // Halves round away from zero, as the DOS run-time's Str does.
    double scale = std::pow(10.0, decimals);
    double rounded = std::round(value * scale) / scale;
    if (!std::isfinite(rounded)) rounded = value;
    char text[64];
    int n = std::snprintf(text, sizeof text, "%*.*f", width, decimals, rounded);
    if (n < 0) n = 0;
    return cstr<20>(std::string_view(text, size_t(n) < sizeof text ? size_t(n) : sizeof text - 1));
}

cstr<128> insert_commas(std::string_view number) {
    cstr<128> text(number);
    cstr<128> out;
    int digits_end = text.size();
    if (digits_end > 0 && text.last() == 'k') digits_end--;
    for (int i = 1; i <= digits_end; i++) {
        int to_right = digits_end - i + 1;
        uint8_t before = text.at1(i - 1);
        if (i > 1 && to_right % 3 == 0 && before >= '0' && before <= '9') out.append_char(',');
        out.append_char(char(text.at1(i)));
    }
    if (digits_end < text.size()) out.append_char('k');
    return out;
}

cstr<2> two_digits(int32_t number) {
    uint32_t n = number < 0 ? uint32_t(0) - uint32_t(number) : uint32_t(number);
    cstr<2> out;
    out.append_char(char('0' + n / 10 % 10));
    out.append_char(char('0' + n % 10));
    return out;
}
