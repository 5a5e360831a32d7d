// Counted strings: a length byte and N character bytes (code page 437), the form of
// every text the kit and the game keep. Assignments and appends cut to the capacity.
#pragma once
#include <cstdint>
#include <cstring>
#include <string_view>

template <int N>
struct cstr {
    static_assert(N >= 1 && N <= 255, "a length byte counts at most 255 characters");
    static constexpr int capacity = N;

    uint8_t length = 0;
    char chars[N];

    cstr() = default;
    cstr(const char* s) { assign(s ? std::string_view(s) : std::string_view()); }
    cstr(std::string_view s) { assign(s); }
    template <int M>
    cstr(const cstr<M>& other) { assign(other.view()); }
    template <int M>
    cstr& operator=(const cstr<M>& other) { assign(other.view()); return *this; }
    cstr& operator=(std::string_view s) { assign(s); return *this; }
    cstr& operator=(const char* s) { assign(s ? std::string_view(s) : std::string_view()); return *this; }

    // Replaces the text; characters past the capacity are cut.
    void assign(std::string_view s) {
        size_t n = s.size() < size_t(N) ? s.size() : size_t(N);
        if (n) std::memmove(chars, s.data(), n);
        length = uint8_t(n);
    }
    // Appends as much of s as fits.
    void append(std::string_view s) {
        size_t room = size_t(N) - length;
        size_t n = s.size() < room ? s.size() : room;
        if (n) std::memmove(chars + length, s.data(), n);
        length = uint8_t(length + n);
    }
    void append_char(char c) {
        if (length < N) chars[length++] = c;
    }
    template <int M>
    void append(const cstr<M>& other) { append(other.view()); }

    void clear() { length = 0; }
    bool empty() const { return length == 0; }
    int size() const { return length <= N ? length : N; }
    std::string_view view() const { return std::string_view(chars, length <= N ? length : N); }
    operator std::string_view() const { return view(); }

    // Positions count from 1, as in DOS Pascal: the first character is 1 and 0 means none.
    // The procedures that take or give a position end in 1, so that none of them reads as
    // std::string's 0-based procedure of the same name.

    // The character at pos as an unsigned byte; 0 outside the text.
    // (Every bound names N, so that the compiler never folds two capacities into one body
    // and then misjudges the array bounds.)
    uint8_t at1(int pos) const { return (pos >= 1 && pos <= length && pos <= N) ? uint8_t(chars[pos - 1]) : 0; }
    uint8_t first() const { return at1(1); }
    uint8_t last() const { return at1(length); }
    // Sets the character at pos; positions outside the text are ignored.
    void set_at1(int pos, char c) { if (pos >= 1 && pos <= length && pos <= N) chars[pos - 1] = c; }

    // Keeps the first n characters (nothing happens when the text is shorter).
    void cut(int n) { if (n < 0) n = 0; if (n < length) length = uint8_t(n); }
    // Removes count characters from pos on, as DOS Pascal's Delete.
    void erase1(int pos, int count) {
        if (pos < 1 || pos > length || count <= 0) return;
        int tail = length - (pos - 1);
        if (count > tail) count = tail;
        std::memmove(chars + pos - 1, chars + pos - 1 + count, size_t(tail - count));
        length = uint8_t(length - count);
    }
    // Inserts s before pos; the result is cut to the capacity.
    void insert1(int pos, std::string_view s) {
        if (pos < 1) pos = 1;
        if (pos > length + 1) pos = length + 1;
        char tmp[N];
        int head = pos - 1;
        std::memcpy(tmp, chars, size_t(head));
        int n = head;
        for (size_t i = 0; i < s.size() && n < N; i++) tmp[n++] = s[i];
        for (int i = head; i < length && n < N; i++) tmp[n++] = chars[i];
        std::memcpy(chars, tmp, size_t(n));
        length = uint8_t(n);
    }
    // The count characters from pos on, as DOS Pascal's Copy.
    cstr substr1(int pos, int count) const {
        cstr out;
        if (pos < 1 || pos > length || count <= 0) return out;
        int tail = length - (pos - 1);
        out.assign(std::string_view(chars + pos - 1, size_t(count < tail ? count : tail)));
        return out;
    }
    // Position of the first occurrence of s, 0 when absent (Pascal's Pos).
    int find1(std::string_view s) const {
        if (s.empty()) return 0;
        size_t p = view().find(s);
        return p == std::string_view::npos ? 0 : int(p) + 1;
    }
    int find_char1(char c) const {
        for (int i = 0; i < length; i++) if (chars[i] == c) return i + 1;
        return 0;
    }
};

template <int N, int M>
bool operator==(const cstr<N>& a, const cstr<M>& b) { return a.view() == b.view(); }
template <int N>
bool operator==(const cstr<N>& a, std::string_view b) { return a.view() == b; }
template <int N>
bool operator==(const cstr<N>& a, const char* b) { return a.view() == std::string_view(b); }
