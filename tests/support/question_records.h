// The tests' builder of rhymaze.dat records, at the offsets written out here on purpose so
// that a wrong offset in the door or the tools is caught rather than copied.
#pragma once
#include <string>
#include <string_view>

// One 78-byte record: the clue counted at 0 (45 bytes), the words at 46 and 62 (15 bytes
// each); every unused byte is `fill`.
inline std::string question_bytes(std::string_view clue, std::string_view word1, std::string_view word2,
                                  char fill = '\0') {
    std::string r(78, fill);
    auto put = [&r](size_t at, size_t capacity, std::string_view s) {
        if (s.size() > capacity) s = s.substr(0, capacity);
        r[at] = char(s.size());
        r.replace(at + 1, s.size(), s);
    };
    put(0, 45, clue);
    put(46, 15, word1);
    put(62, 15, word2);
    return r;
}
