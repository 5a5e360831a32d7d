// The auto charset's probe: the request sent at open, the cursor-position answers read out
// of the caller's bytes (split across reads, mixed with keys, or malformed), and the rub-out.
#include "platform/line_probe.h"

namespace {

constexpr char esc = 0x1B;

// CR to column 1; U+00E9 in UTF-8, which code page 437 shows as two glyphs; a position
// request; CAN; another request.
constexpr char probe[] = "\r\xC3\xA9\x1b[6n\x18\x1b[6n";

// The widest the probe can show on a terminal that understands none of it.
constexpr int probe_width = 11;

// A parameter above this is no column (and is not counted further).
constexpr int number_limit = 9999;

void start_sequence(line_probe& s) {
    s.stage = 1;
    s.kept = 0;
    s.length = 0;
    s.numbers[0] = s.numbers[1] = 0;
    s.number = 0;
    s.answer_shape = true;
}

void keep(line_probe& s, uint8_t b) {
    if (s.kept < line_probe_sequence_max) s.bytes[s.kept++] = char(b);
    s.length++;
}

// The sequence ended without being an answer: short, it was a key (an arrow, a function
// key) and goes on; longer, it is dropped.
void give_back(line_probe& s, std::string& keys) {
    if (s.length <= uint32_t(line_probe_sequence_max)) keys.append(s.bytes, s.kept);
    s.stage = 0;
}

bool removing(const line_probe& s, int64_t now_ms) { return s.due > 0 || now_ms < s.deadline_ms; }

// An answer nobody asked for, or with a place no terminal has, is removed all the same; one
// after the open is only no longer due (the open decided without it).
void take_answer(line_probe& s) {
    s.stage = 0;
    int row = s.numbers[0], column = s.numbers[1];
    if (s.due == 0 || row < 1 || row > number_limit || column < 1 || column > number_limit) return;
    s.due--;
    if (s.opening) s.columns[s.answered++] = column;
}

// One byte inside a sequence; false when it broke the sequence off and must be looked at
// afresh.
bool in_sequence(line_probe& s, uint8_t b, int64_t now_ms, std::string& keys) {
    if (s.stage == 1) {
        if (b != '[') {
            give_back(s, keys);
            return false;
        }
        keep(s, b);
        s.stage = 2;
        return true;
    }
    if (b >= 0x20 && b <= 0x3F) {  // parameters and intermediates
        keep(s, b);
        if (b >= '0' && b <= '9') {
            int& n = s.numbers[s.number];
            n = n * 10 + (b - '0');
            if (n > number_limit) n = number_limit + 1;  // no column, yet an answer's shape
        } else if (b == ';' && s.number == 0) {
            s.number = 1;
        } else {
            s.answer_shape = false;
        }
        return true;
    }
    if (b >= 0x40 && b <= 0x7E) {  // the final byte
        keep(s, b);
        if (b == 'R' && s.answer_shape && s.number == 1 && removing(s, now_ms)) take_answer(s);
        else give_back(s, keys);
        return true;
    }
    give_back(s, keys);
    return false;
}

}  // namespace

void line_probe_start(line_probe& state, int64_t now_ms, std::string& to_caller) {
    state = line_probe();
    state.opening = true;
    state.deadline_ms = now_ms + line_probe_timeout_ms;
    state.due = 2;
    to_caller.append(probe, sizeof probe - 1);
}

void line_probe_from_caller(line_probe& state, const uint8_t* bytes, int count, int64_t now_ms,
                            std::string& keys) {
    for (int i = 0; i < count; i++) {
        uint8_t b = bytes[i];
        if (state.stage != 0 && in_sequence(state, b, now_ms, keys)) continue;
        if (b == esc && removing(state, now_ms)) {
            start_sequence(state);
            keep(state, b);
            continue;
        }
        keys += char(b);
    }
    // Once the door runs, an ESC at the end of a read is the caller's ESC key: it goes on
    // at once (the kit tells a lone ESC by the time after it).
    if (!state.opening && state.stage == 1) give_back(state, keys);
}

bool line_probe_filtering(const line_probe& state, int64_t now_ms) {
    return state.stage != 0 || removing(state, now_ms);
}

bool line_probe_settled(const line_probe& state, int64_t now_ms) {
    return state.due == 0 || now_ms >= state.deadline_ms;
}

void line_probe_finish(line_probe& state, std::string& to_caller, std::string& keys) {
    state.opening = false;
    if (state.stage == 1) give_back(state, keys);
    // What the terminal drew: the two bytes' glyphs and, where it moves, the CAN's.
    int width = probe_width;
    if (state.answered == 2) width = state.columns[1] - 1;
    else if (state.answered == 1) width = state.columns[0];
    if (width < 1 || width > probe_width) width = probe_width;
    to_caller += '\r';
    to_caller.append(size_t(width), ' ');
    to_caller += '\r';
}

bool line_probe_answered(const line_probe& state) { return state.answered > 0; }
bool line_probe_utf8(const line_probe& state) { return state.answered > 0 && state.columns[0] == 2; }
bool line_probe_can_moves(const line_probe& state) {
    return state.answered < 2 || state.columns[1] > state.columns[0];
}
