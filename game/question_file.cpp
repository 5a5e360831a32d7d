// The question record image, the list-line format shared by rhymaze.txt and NEWCLUE.TXT,
// and draw_question (the door's walk through rhymaze.dat, one position per caller).
#include "game/question_file.h"

#include "game/player_file.h"
#include "game/run_state.h"
#include "lintel/support/byte_fields.h"
#include "lintel/support/dos_file.h"
#include "lintel/support/fatal_error.h"
#include "lintel/support/text_edit.h"
#include "lintel/terminal/more_prompt.h"
#include "lintel/terminal/output.h"

// The door's question file, in its current directory.
constexpr std::string_view question_file_name = "rhymaze.dat";

question_fields question_record;
int16_t question_number = 0;
cstr<255> blanks[2];

void reset_question_state() {
    question_record = question_fields{};
    question_number = 0;
    blanks[0].clear();
    blanks[1].clear();
}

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
    q.word2 = rest;
    return q;
}

cstr<255> join_question_line(const question_fields& q) {
    cstr<255> line(q.clue);
    line.append(",");
    line.append(q.word1);
    line.append(",");
    line.append(q.word2);
    return line;
}

std::vector<cstr<255>> split_text_lines(std::string_view data) {
    size_t end = data.find(char(26));
    if (end != std::string_view::npos) data = data.substr(0, end);
    std::vector<cstr<255>> lines;
    size_t pos = 0;
    while (pos < data.size()) {
        size_t stop = data.find_first_of("\r\n", pos);
        if (stop == std::string_view::npos) stop = data.size();
        lines.emplace_back(data.substr(pos, stop - pos));
        pos = stop;
        if (pos < data.size() && data[pos] == '\r') pos++;
        if (pos < data.size() && data[pos] == '\n' && (pos == stop || data[pos - 1] == '\r')) pos++;
    }
    return lines;
}

int16_t next_question_number(int32_t last_won, int32_t count) {
    int16_t number = int16_t(uint16_t(uint32_t(last_won) & 0xFFFF) + 1);
    // Below 1 only from a hand-edited last-won number; there is no record before the first.
    if (number > count - 1 || number < 1) number = 1;
    return number;
}

cstr<255> make_blanks(std::string_view word) {
    cstr<255> masked;
    for (size_t i = 0; i < word.size(); i++) masked.append_char('*');
    if (masked.empty()) masked.append_char('*');
    return masked;
}

// The caller is told that there is no question to play, and no game is played.
static void question_file_missing() {
    put_macro_line("$WHITE$Rhymaze question file not found");
    put_macro_line("$GREEN$Please notify the Sysop");
    pause_for_enter();
    run_state.stop_playing = true;
}

void draw_question() {
    int16_t handle = dos_open(question_file_name, dos_mode_read_write);
    if (handle == -1) {
        question_file_missing();
        return;
    }
    int32_t size = dos_file_size(handle);
    if (size < 0) {
        dos_close(handle);
        runtime_error_exit(100, 0);
    }
    int32_t count = size / question_record_size;
    // A file without one complete record has nothing to draw: the same road as a missing file.
    if (count == 0) {
        dos_close(handle);
        question_file_missing();
        return;
    }
    question_number = next_question_number(player_record.last_won_question, count);
    uint8_t image[question_record_size];
    dos_seek_record(handle, uint16_t(question_number - 1), question_record_size, dos_from_start);
    int32_t got = dos_read(handle, image, question_record_size);
    dos_close(handle);
    if (got != question_record_size) runtime_error_exit(100, 0);

    question_record = question_from_image(image);
    trim_right(question_record.word1);
    trim_right(question_record.word2);
    blanks[0] = make_blanks(question_record.word1);
    blanks[1] = make_blanks(question_record.word2);
}
