// The closing contributions: a proposed clue appended to newclue.txt, a comment appended to
// comment.dat, and the sysop's adopt.dat display. A call that ends during the clue dialogue or
// the comment input closes the door; nothing made of the call-ended key is written.
#include "game/contributions.h"

#include <string>

#include "game/game_files.h"
#include "game/game_play.h"
#include "game/game_text.h"
#include "lintel/control/close_down.h"
#include "lintel/support/caller_record.h"
#include "lintel/support/clock_text.h"
#include "lintel/support/dos_file.h"
#include "lintel/support/text_edit.h"
#include "lintel/terminal/display_file.h"
#include "lintel/terminal/line_input.h"
#include "lintel/terminal/local_console.h"
#include "lintel/terminal/more_prompt.h"
#include "lintel/terminal/output.h"

static constexpr int clue_input_length = 60;
static constexpr int word_input_length = 40;
static constexpr int comment_line_length = 60;

// Where these screens run the caller's record is saved already, or is not to be saved (a
// refused run, a caller who would not play), so an ended call only closes the door.
static void close_if_ended() {
    if (caller.end_of_call) close_door(false);
}

static void read_answer(cstr<255>& answer, int max_length) {
    read_line(answer, max_length);
    close_if_ended();
}

static cstr<40> without_commas(const cstr<255>& text) {
    cstr<40> out(text);
    for (int i = 1; i <= out.size(); i++)
        if (out.at1(i) == ',') out.set_at1(i, ' ');
    return out;
}

static void put_labelled(std::string_view label, const cstr<255>& value) {
    put_macro_text(label);
    cstr<255> line("$WHITE$");
    line.append(value);
    put_macro_line(line);
}

static void save_new_clue() {
    std::string line(without_commas(current_game.clue).view());
    line += ',';
    line += without_commas(current_game.word1).view();
    line += ',';
    line += without_commas(current_game.word2).view();
    line += "\r\n";
    // The append mode puts the line after whatever another node appended meanwhile, and
    // append_block's lock keeps it out of the middle of rzqtool's merge of the file.
    append_block(new_clue_file_name, line);
}

void offer_new_clue() {
    cstr<255> answer;
    for (;;) {
        clear_screen();
        for (int i = 0; i < 3; i++) put_newline();
        put_macro_text("$WHITE$Would you like to enter a clue and a pair of rhyming words? (y/N)  ");
        read_answer(answer, 1);
        if (!(upper_text(answer) == "Y")) return;
        local_clear();
        put_macro_line("$CYAN$Enter the clue ");
        put_macro_line("$WHITE$A blank response will return you to the Board");
        put_newline();
        read_answer(answer, clue_input_length);
        if (answer.empty()) return;
        put_newline();
        current_game.clue = upper_text(answer);
        put_macro_text("$YELLOW$What is the first word >  ");
        read_answer(answer, word_input_length);
        if (answer.empty()) return;
        current_game.word1 = upper_text(answer);
        put_newline();
        put_macro_text("$YELLOW$What is the second word >  ");
        read_answer(answer, word_input_length);
        if (answer.empty()) return;
        current_game.word2 = upper_text(answer);

        for (int i = 0; i < 3; i++) put_newline();
        put_macro_line("$CYAN$Okay here is what you have entered !");
        put_newline();
        put_labelled("$GREEN$Clue:    ", current_game.clue);
        put_labelled("$GREEN$Word 1:  ", current_game.word1);
        put_labelled("$GREEN$Word 2:  ", current_game.word2);
        put_newline();
        put_macro_text("$RED$Is this correct ? (Y or n)  ");
        read_answer(answer, 1);
        if (!(upper_text(answer) == "N")) break;
    }
    save_new_clue();
    put_newline();
    put_macro_line("$GREEN$Thanks for the new question, at least you will get one correct");
    pause_for_enter();
}

void offer_comment() {
    clear_screen();
    for (int i = 0; i < 3; i++) put_newline();
    put_macro_text("$GREEN$Would you like to leave the Author or Sysop a comment? (y/N)");
    cstr<255> answer;
    read_line(answer, 1);
    put_newline();
    close_if_ended();
    if (!(upper_text(answer) == "Y")) return;

    put_macro_line("$WHITE$A blank line will terminate your input and save your comment");
    // The block is gathered while the caller types and appended whole at the end, so that
    // comments left on other nodes meanwhile neither overwrite it nor land inside it.
    std::string block(date_text().view());
    block += "-------------------------\r\n";
    block += blank_controls(caller.user_name);
    block += "\r\n";
    for (;;) {
        put_macro_text("$CYAN$> ");
        read_line(answer, comment_line_length);
        put_newline();
        // An ended call keeps what was typed before it and closes the comment's block.
        if (caller.end_of_call || answer.empty()) break;
        block += answer.view();
        block += "\r\n";
    }
    block += "------------------------------\r\n";
    append_block(comment_file_name, block);
    close_if_ended();
    put_macro_line("$YELLOW$Thank you for your comment!");
    pause_for_enter();
}

void show_adoption() {
    clear_screen();
    display_file(adoption_file_name);
    pause_for_enter();
}
