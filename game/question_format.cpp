// The question record image at its offsets and the list-line format shared by rhymaze.txt
// and NEWCLUE.TXT.
#include "game/question_format.h"

#include "lintel/support/byte_fields.h"

// Carries a question between the fixed-offset record image, the question_fields struct and a
// comma-separated list line. Reading and writing the image share the header's offsets and
// capacities, so changing one of those changes which bytes of an existing record are read.
question_fields question_from_image(const uint8_t* image) {
    question_fields q;
    q.clue = get_counted<question_clue_capacity>(image, question_clue_offset);
    q.word1 = get_counted<question_word_capacity>(image, question_word1_offset);
    q.word2 = get_counted<question_word_capacity>(image, question_word2_offset);
    return q;
}

void question_to_image(const question_fields& q, uint8_t* image) {
    put_counted<question_clue_capacity>(image, question_clue_offset, q.clue, false);
    put_counted<question_word_capacity>(image, question_word1_offset, q.word1, false);
    put_counted<question_word_capacity>(image, question_word2_offset, q.word2, false);
}

question_fields split_question_line(std::string_view line) {
    question_fields q;
    std::string_view rest = line;
    size_t comma = line.find(',');
    if (comma != std::string_view::npos) {
        q.clue = line.substr(0, comma);
        rest = line.substr(comma + 1);
    }
    size_t second = rest.find(',');
    if (second != std::string_view::npos) {
        q.word1 = rest.substr(0, second);
        rest = rest.substr(second + 1);
    }
    // Without a comma the whole line lands here; with only one, word 1 stays empty. Later commas
    // stay in word 2: "A,B,C,D" gives A, B and "C,D".
    q.word2 = rest;
    return q;
}

cstr<255> join_question_line(const question_fields& q) {
    // At most 45 + 1 + 15 + 1 + 15 = 77 characters, so 255 never cuts the line.
    cstr<255> line(q.clue);
    line.append(",");
    line.append(q.word1);
    line.append(",");
    line.append(q.word2);
    return line;
}
