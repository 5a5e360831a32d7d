// Question formats shared by the door and rzqtool: the 78-byte records of rhymaze.dat and the
// "clue,word1,word2" lines of rhymaze.txt and NEWCLUE.TXT.
#pragma once
#include <cstdint>
#include <string_view>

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

// Record image <-> fields. Writing puts each length byte and its characters and leaves the
// bytes after a field's length as the image held them.
question_fields question_from_image(const uint8_t* image);
void question_to_image(const question_fields& q, uint8_t* image);

// Splits a list line: clue before the first comma (empty without one), word 1 up to the next
// comma (empty without one), word 2 the rest; nothing trimmed, each cut to its capacity.
question_fields split_question_line(std::string_view line);
// The list line for a record: clue, ",", word 1, ",", word 2, as stored.
cstr<255> join_question_line(const question_fields& q);
