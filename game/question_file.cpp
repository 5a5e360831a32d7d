// draw_question: the door's walk through rhymaze.dat, one position per caller, and the
// current game's question, trimmed words and blanks.
#include "game/question_file.h"

#include "game/player_file.h"
#include "game/run_state.h"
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
