// One game: the three letters, the guessing menu, and the won, lost and quit endings.
#include "game/game_play.h"

#include "game/configuration.h"
#include "game/door_flow.h"
#include "game/game_text.h"
#include "game/player_file.h"
#include "game/question_file.h"
#include "game/run_state.h"
#include "lintel/support/number_text.h"
#include "lintel/terminal/line_input.h"
#include "lintel/terminal/more_prompt.h"
#include "lintel/terminal/output.h"

current_game_texts current_game;

// Points of a won game, whatever the guesses or letters used.
static constexpr int32_t points_per_win = 500;
// Blanks between the two masked words of the pair line.
static constexpr int pair_gap = 15;

void reset_game_play() { current_game = current_game_texts(); }

// The masked words side by side, centred as one text.
static void put_pair_line(std::string_view colour_macro) {
    cstr<255> pair(blanks[0]);
    for (int i = 0; i < pair_gap; i++) pair.append_char(' ');
    pair.append(blanks[1]);
    put_centred_line(colour_macro, pair);
}

static bool fully_uncovered(const cstr<255>& masked) { return masked.find_char1('*') == 0; }

static void show_game_screen() {
    clear_screen();
    put_newline();
    put_centred_line("$GREEN$", "Version 1.9");
    for (int i = 0; i < 3; i++) put_newline();
    put_centred_line("$CYAN$", "Here is your Clue");
    put_newline();
    put_centred_line("$WHITE$", current_game.clue);
    put_newline();
    put_pair_line("$WHITE$");
    put_newline();
    cstr<255> left("You have ");
    left.append(int_to_text(run_state.guesses_left));
    left.append(" guesses remaining");
    put_centred_line("$YELLOW$", left);
    put_newline();
}

static void show_menu_prompt() {
    put_macro_text("$GREEN$Enter the number of the word you want to guess or $WHITE$Q$GREEN$ to quit (");
    if (!run_state.word1_solved) put_macro_text("$RED$ 1");
    if (!run_state.word2_solved) put_macro_text("$YELLOW$ 2");
    put_macro_text("$CYAN$ Q)  >  ");
}

static void show_win() {
    clear_screen();
    run_state.run_points += points_per_win;
    put_newline();
    put_newline();
    put_centred_line("$RED$", "Congratulation you have won!");
    put_newline();
    cstr<255> total("You now have ");
    total.append(long_to_text(total_with_run_points()));
    total.append(" points.");
    put_centred_line("$CYAN$", total);
    pause_for_enter();
}

void play_game() {
    run_state.guesses_left = game_settings.chances_per_game;
    run_state.word1_solved = false;
    run_state.word2_solved = false;
    clear_screen();
    current_game.clue = upper_text(question_record.clue);
    current_game.word1 = upper_text(question_record.word1);
    current_game.word2 = upper_text(question_record.word2);
    pick_letters();
    for (;;) {
        if (run_state.word1_solved && run_state.word2_solved) {
            show_win();
            return;
        }
        close_if_call_ended();
        show_game_screen();
        show_menu_prompt();
        cstr<255> answer;
        read_line(answer, 1);
        put_newline();
        cstr<40> choice = upper_text(answer);
        if (choice == "1") {
            if (run_state.word1_solved) continue;
            guess_word(1);
        } else if (choice == "2") {
            if (run_state.word2_solved) continue;
            guess_word(2);
        } else if (choice == "Q") {
            run_state.stop_playing = true;
            return;
        } else {
            continue;  // any other key shows the screen again and costs nothing
        }
        if (run_state.guesses_left != 0) continue;
        put_newline();
        put_macro_line("$RED$Sorry you have used up all your chances");
        pause_for_enter();
        return;
    }
}

void show_clue_screen() {
    clear_screen();
    put_centred_line("$GREEN$", "Rhymaze Version 1.9");
    put_newline();
    put_newline();
    put_centred_line("$GREEN$", "Here is the Clue");
    put_newline();
    put_centred_line("$CYAN$", current_game.clue);
    put_pair_line("$WHITE$");
    put_newline();
    put_line("You are allowed to pick three (3) letters and they will be displayed");
    put_line("in each of the above words where they appear.");
}

static void pick_one_letter(std::string_view prompt) {
    put_macro_text(prompt);
    cstr<255> answer;
    read_line(answer, 1);
    reveal_letter(upper_text(answer));
}

void pick_letters() {
    show_clue_screen();
    close_if_call_ended();
    put_newline();
    pick_one_letter("$RED$Enter your first letter   ");
    show_clue_screen();
    put_newline();
    close_if_call_ended();
    pick_one_letter("$WHITE$Enter your second letter  ");
    show_clue_screen();
    close_if_call_ended();
    put_newline();
    pick_one_letter("$BLUE$Enter your third letter   ");

    clear_screen();
    put_centred_line("$GREEN$", "Rhymaze Version 1.9");
    put_newline();
    put_newline();
    put_pair_line("$CYAN$");
    put_newline();
    put_centred_line("$GREEN$", "Here is what you have entered");
    put_centred_line("$MAGENTA$", "G O O D  L U C K !");
    put_newline();
    pause_or_close();
    run_state.word1_solved = fully_uncovered(blanks[0]);
    run_state.word2_solved = fully_uncovered(blanks[1]);
}

static void reveal_in(const cstr<255>& word, cstr<255>& masked, std::string_view letter) {
    if (letter.size() != 1) return;
    for (int i = 1; i <= word.size(); i++)
        if (word.at1(i) == uint8_t(letter[0])) masked.set_at1(i, letter[0]);
}

void reveal_letter(std::string_view letter) {
    reveal_in(current_game.word1, blanks[0], letter);
    reveal_in(current_game.word2, blanks[1], letter);
}

void guess_word(int n) {
    close_if_call_ended();
    const cstr<255>& word = n == 1 ? current_game.word1 : current_game.word2;
    cstr<255>& masked = blanks[n == 1 ? 0 : 1];
    put_newline();
    put_text(n == 1 ? "Enter your guess for Word 1  > " : "Enter your guess for Word 2  > ");
    cstr<255> answer;
    read_line(answer, masked.size());
    put_newline();
    close_if_call_ended();
    if (!(upper_text(answer) == word)) {
        put_macro_line("$MAGENTA$Sorry that guess was incorrect");
        run_state.guesses_left--;
        pause_or_close();
        return;
    }
    masked = word;
    if (n == 1) run_state.word1_solved = true;
    else run_state.word2_solved = true;
    put_centred_line("$MAGENTA$", "That is correct!");
    pause_or_close();
}
