// run_door, the door's order of screens from start-up to close-down, and the screens that
// belong to the flow itself: title, help offer, play-again question, closing screen.
#include "game/door_flow.h"

#include "game/configuration.h"
#include "game/contributions.h"
#include "game/game_play.h"
#include "game/game_text.h"
#include "game/player_file.h"
#include "game/question_file.h"
#include "game/run_state.h"
#include "game/winners_bulletin.h"
#include "lintel/control/close_down.h"
#include "lintel/control/kit_startup.h"
#include "lintel/support/bit_flags.h"
#include "lintel/support/caller_record.h"
#include "lintel/support/kit_text_file.h"
#include "lintel/support/pcboard_layout.h"
#include "lintel/terminal/line_input.h"
#include "lintel/terminal/more_prompt.h"
#include "lintel/terminal/output.h"

static bool is_no(std::string_view answer) { return answer == "n" || answer == "N"; }

// Text files are shown through a block of this size: a large screen in few reads.
static constexpr int32_t text_file_block_size = 32768;
static uint8_t text_file_block[text_file_block_size];

// Shows a text file line by line without macro expansion; a missing file shows the
// not-found line and waits for one key.
static void show_text_file(std::string_view name, std::string_view not_found) {
    kit_text_file file;
    text_assign(file, name);
    text_lend_buffer(file, text_file_block, text_file_block_size);
    if (text_reset(file) != 0) {
        put_line(not_found);
        get_key();
        return;
    }
    cstr<255> line;
    while (!text_eof(file) && !caller.end_of_call) {
        // The whole lines in the buffer go out together where nothing would come between them.
        size_t put = put_ended_lines(text_buffered(file));
        if (put > 0) {
            text_skip(file, put);
            continue;
        }
        text_read_line(file, line);
        put_line(line);
    }
    text_close(file);
}

// The question for a caller without ANSI graphics; closes the door when the call ended or the
// caller declines.
static void ansi_check() {
    for (int i = 0; i < 4; i++) put_newline();
    put_line("This door requires ANSI graphics to work properly");
    put_newline();
    put_line("Your current setting does not support ANSI graphics");
    put_newline();
    put_line("Do you want to continue and use ANSI graphics ?");
    put_newline();
    put_line("If you answer N this door will return you back to the BBS");
    put_newline();
    put_text("Do you want ANSI Graphics ? (Y/n)  ");
    cstr<255> answer;
    read_line(answer, 1);
    if (caller.end_of_call) close_door(false);  // the player file is not touched yet
    if (is_no(answer)) {
        exit_screen();
        close_door(false);
    }
}

static void refuse_for_today() {
    clear_screen();
    goto_xy(0, 10);
    put_macro_line("$GREEN$Sorry you have exceeded the number of times a user may play this game per day");
    put_macro_line("$CYAN$This limit was set by your SYSOP");
    put_macro_line("$YELLOW$Please try again tomorrow ");
    pause_for_enter();
    show_winners();
    exit_screen();
    close_door(false);
}

void run_game_loop() {
    run_state.games_left = game_settings.games_per_run;
    do {
        run_state.word1_solved = false;
        run_state.word2_solved = false;
        draw_question();
        close_if_call_ended();
        if (run_state.stop_playing) return;  // no question file: no game
        play_game();
        run_state.games_left--;
        if (run_state.word1_solved && run_state.word2_solved) save_question_number();
        if (run_state.games_left > 0 && !run_state.stop_playing) ask_play_again();
        close_if_call_ended();
    } while (run_state.games_left != 0 && !run_state.stop_playing);
}

void close_if_call_ended() {
    if (!caller.end_of_call) return;
    save_player();
    close_door(false);
}

void read_line_or_close(cstr<255>& answer, int max_length) {
    read_line(answer, max_length);
    close_if_call_ended();
}

void pause_or_close() {
    pause_for_enter();
    close_if_call_ended();
}

void run_door() {
    run_state.guesses_left = 0;
    run_state.run_points = 0;
    clear_screen();
    run_state.stop_playing = false;
    door_startup();
    caller.program_name = "RZ 1.9";
    set_bits(caller.user_record[user_flags], user_flag_cleared_by_door, false);
    read_configuration();
    if (!caller.graphics) ansi_check();
    caller.graphics = true;
    title_screen();
    find_player();
    if (daily_limit_exceeded()) refuse_for_today();
    close_if_call_ended();
    help_offer();
    if (run_state.stop_playing) {
        show_winners();
        exit_screen();
        close_door(false);
    }
    run_game_loop();
    save_player();
    offer_new_clue();
    show_winners();
    exit_screen();
    put_default_color();
    close_door(false);
}

void title_screen() {
    show_text_file("rz.scr", "RZ.SCR   Not found");
    put_centred_line("$CYAN$", "Version 1.9");
    pause_for_enter();
}

void help_offer() {
    run_state.stop_playing = false;
    clear_screen();
    goto_xy(1, 10);
    put_macro_text("$RED$Do you need help?  (y/N) ");
    cstr<255> answer;
    read_line(answer, 1);
    if (answer.empty() || is_no(answer)) return;
    clear_screen();
    show_text_file("rz.hlp", "RZ.HLP   Not found");
    pause_for_enter();
    clear_screen();
    goto_xy(1, 10);
    put_macro_text("$YELLOW$Do you want to play (Y/n)  ");
    read_line(answer, 1);
    if (is_no(answer)) run_state.stop_playing = true;
}

void ask_play_again() {
    clear_screen();
    for (int i = 0; i < 3; i++) put_newline();
    put_macro_text("$CYAN$Would you like to play again ");
    // The name as a macro's value: shown as it is, never expanded itself.
    put_macro_text("$WHITE$$FIRST$");
    put_macro_text("$CYAN$ (y/N) ");
    cstr<255> answer;
    read_line_or_close(answer, 1);
    if (!(upper_text(answer) == "Y")) run_state.stop_playing = true;
}

void exit_screen() {
    if (game_settings.comment_option) offer_comment();
    if (game_settings.adopt_option == "Y") show_adoption();
    clear_screen();
    put_centred_line("$RED$", "Thank you for playing");
    put_centred_line("$WHITE$", "Rhymaze");
    put_newline();
    put_newline();
    cstr<255> brought("Brought to you by ");
    brought.append(game_settings.bbs_name);
    put_centred_line("$GREEN$", brought);
    for (int i = 0; i < 5; i++) put_newline();
    put_macro_text("$GREEN$Closing the Door! ");
    put_macro_text("$YELLOW$Returning you back to  ");
    cstr<255> name("$WHITE$");
    name.append(game_settings.bbs_name);
    put_macro_line(name);
    // The original's short counting loop here only burned processor time; the kit's
    // close-down waits for the output to be sent, so nothing is lost without it.
}
