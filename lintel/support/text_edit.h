// Small edits of counted strings: width, trimming, upper case, search and replace.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "lintel/support/counted_string.h"

// The text with every control character (0 to 31, 127) made a blank, for text that must
// not carry terminal sequences where others read it.
std::string blank_controls(std::string_view text);

// Padded with blanks to width, then cut to exactly width (at most 80).
cstr<80> fixed_width(std::string_view text, int width);

template <int N>
void trim_right(cstr<N>& text) {
    int n = text.size();
    while (n > 0 && text.at1(n) <= 32) n--;
    text.cut(n);
}
template <int N>
void trim_left(cstr<N>& text) {
    int n = 0;
    while (n < text.size() && text.at1(n + 1) <= 32) n++;
    text.erase1(1, n);
}
// Letters a to z become A to Z; every other byte stays.
template <int N>
void upper_case(cstr<N>& text) {
    for (int i = 1; i <= text.size(); i++) {
        uint8_t c = text.at1(i);
        if (c >= 'a' && c <= 'z') text.set_at1(i, char(c - 32));
    }
}
// The text upper-cased, as a copy.
cstr<255> upper_text_of(std::string_view text);
// 1-based position of the first c, 0 when absent.
int char_position(char c, std::string_view text);

// At most this many replacements per call.
constexpr int replace_all_limit = 10;
// Replaces each occurrence of pattern (up to 128) by replacement (up to 128), searching again
// from the start after each one; at most 10 replacements; the text cut to 255.
void replace_all_in(cstr<255>& text, std::string_view pattern, std::string_view replacement);
template <int N>
void replace_all(cstr<N>& text, std::string_view pattern, std::string_view replacement) {
    cstr<255> work(text.view());
    replace_all_in(work, pattern, replacement);
    text.assign(work.view());
}
