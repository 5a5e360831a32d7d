// Keyboard and line input: the door's one waiting loop (get_key), the line editor,
// and the caller's stacked command line with its word-at-a-time readers.
#pragma once
#include <cstdint>
#include <string_view>

#include "lintel/support/char_codes.h"
#include "lintel/support/counted_string.h"

// Key codes with a fixed meaning (carrier_lost_code: the call has ended).
constexpr uint8_t key_output_aborted = 11;  // Ctrl-K / line_counter 2000 and above
constexpr uint8_t key_sysop_handled = 255;  // a sysop function key was handled

extern cstr<255> command_line;  // the caller's answer line, words taken one at a time
extern cstr<255> command_word;  // the word last taken (at most 128) or a translation
extern int16_t command_value;   // digits of command_word as a number
extern bool key_from_remote;    // the last wait pass looked at the caller's side

void reset_line_input();

// One key from the caller or the local keyboard; 227 when the call ends.
uint8_t get_key();

// The line editor on a counted string of capacity 255. The variable's contents are
// shown first; echo off shows "." per accepted character.
void edit_line(cstr<255>& text, int max_length, bool echo);
// Empties the variable, then edit_line with echo on.
void read_line(cstr<255>& text, int max_length);

// Forms for counted strings of other capacities; the maximum is cut to the capacity.
template <int N>
void edit_line(cstr<N>& text, int max_length, bool echo) {
    cstr<255> work(text);
    edit_line(work, max_length < N ? max_length : N, echo);
    text = work;
}
template <int N>
void read_line(cstr<N>& text, int max_length) {
    cstr<255> work;
    read_line(work, max_length < N ? max_length : N);
    text = work;
}

// Sets unwanted characters to 0 unless raw_input is on.
void input_filter(uint8_t& c);

// Cuts the first word (at most 128 characters) and its one separator off the text.
cstr<128> split_word(cstr<255>& text);
template <int N>
cstr<128> split_word(cstr<N>& text) {
    cstr<255> work(text);
    cstr<128> word = split_word(work);
    text = work;
    return word;
}

void next_command_word();
void unget_command_word();
// Empties type_ahead and sets line_counter to 2000: a waiting get_key returns 11 and a
// running edit_line shows its prompt and the typed text again.
void force_prompt_redisplay();
