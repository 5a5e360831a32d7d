// draw_question, the door's choice of a caller's next question from rhymaze.dat, and the
// question of the current game (record and list formats in question_format.h).
#pragma once
#include <cstdint>
#include <string_view>

#include "game/question_format.h"
#include "lintel/support/counted_string.h"

// The question of the current game (words trimmed by draw_question).
extern question_fields question_record;
// 1-based record number of the question drawn for the current game.
extern int16_t question_number;
// Masked words: blanks[0] for word 1, blanks[1] for word 2, one "*" per character.
extern cstr<255> blanks[2];

void reset_question_state();

// The record to draw after last_won (low 16 bits used, plus one) in a file of count records:
// numbers beyond count - 1 (or below 1) go back to 1, so the last record is only drawn
// when it is alone.
int16_t next_question_number(int32_t last_won, int32_t count);

// One "*" per character of the word, at least one.
cstr<255> make_blanks(std::string_view word);

// Draws the caller's next question from rhymaze.dat into question_record, question_number and
// blanks. A file that cannot be opened, or holds no complete record, tells the caller and sets
// stop_playing.
void draw_question();
