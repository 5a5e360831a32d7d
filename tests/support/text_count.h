// count_of for the tests: how often a text appears in what a test captured.
#pragma once
#include <string>
#include <string_view>

// Occurrences of part in text from `from` on, each counted once (they do not overlap).
inline size_t count_of(std::string_view text, std::string_view part, size_t from = 0) {
    if (part.empty()) return 0;
    size_t n = 0;
    for (size_t at = text.find(part, from); at != std::string_view::npos; at = text.find(part, at + part.size())) n++;
    return n;
}
