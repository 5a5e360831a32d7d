// One game: the letter phase, the guessing menu and the won, lost and quit endings.
#pragma once
#include <string_view>

#include "lintel/support/counted_string.h"

// The upper-cased clue and words of the current game (at most 40 characters each); free after
// the last game, when the new-clue dialogue uses them.
struct current_game_texts {
    cstr<255> clue;
    cstr<255> word1;
    cstr<255> word2;
};

extern current_game_texts current_game;

void reset_game_play();

void play_game();
void show_clue_screen();
void pick_letters();
void reveal_letter(std::string_view letter);
void guess_word(int n);
