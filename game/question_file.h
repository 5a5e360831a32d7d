// Question files: the 78-byte records of rhymaze.dat, the "clue,word1,word2" lines of
// rhymaze.txt and NEWCLUE.TXT, and draw_question, the door's choice of a caller's next question.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "lintel/support/counted_string.h"

// Record image of rhymaze.dat: three counted strings back to back, no header.
constexpr int question_record_size = 78;
constexpr int question_clue_offset = 0;    // length byte + 45 characters
constexpr int question_word1_offset = 46;  // length byte + 15 characters
constexpr int question_word2_offset = 62;  // length byte + 15 characters
constexpr int question_clue_capacity = 45;
constexpr int question_word_capacity = 15;

struct question_fields {
    cstr<45> clue;
    cstr<15> word1;
    cstr<15> word2;
};

// The question of the current game (words trimmed by draw_question).
extern question_fields question_record;
// 1-based record number of the question drawn for the current game.
extern int16_t question_number;
// Masked words: blanks[0] for word 1, blanks[1] for word 2, one "*" per character.
extern cstr<255> blanks[2];

void reset_question_state();

// Record image <-> fields. Writing puts each length byte and its characters and leaves the
// bytes after a field's length as the image held them.
question_fields question_from_image(const uint8_t* image);
void question_to_image(const question_fields& q, uint8_t* image);

// Splits a list line: clue before the first comma (empty without one), word 1 up to the next
// comma (empty without one), word 2 the rest; nothing trimmed, each cut to its capacity.
question_fields split_question_line(std::string_view line);
// The list line for a record: clue, ",", word 1, ",", word 2, as stored.
cstr<255> join_question_line(const question_fields& q);

// The lines of a DOS text file's contents, as the door's text files read them: a line ends at
// CR LF, LF or CR; a Ctrl-Z or the end of the data ends the file; characters past 255 are
// skipped with the rest of their line. A last line without a line end still counts.
std::vector<cstr<255>> split_text_lines(std::string_view data);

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
