// One door run from the first screen to the hand-back to the BBS, and the small
// screens that belong to the flow itself.
#pragma once

// Runs after the kit's start-of-program set-up; does not return: every path ends in close_door.
void run_door();

// The game loop of a run: up to games_per_run games with the play-again question between them.
void run_game_loop();

void title_screen();
void help_offer();
void ask_play_again();
void exit_screen();

// Saves the caller's record and closes the door when the call has ended; used after every
// input once the caller's record is loaded.
void close_if_call_ended();
