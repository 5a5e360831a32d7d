// One door run from the first screen to the hand-back to the BBS, and the small
// screens that belong to the flow itself.
#pragma once
#include "lintel/support/counted_string.h"

// Runs after the kit's start-of-program set-up; does not return: every path ends in close_door.
void run_door();

// The game loop of a run: up to games_per_run games with the play-again question between them.
void run_game_loop();

void title_screen();
void help_offer();
void ask_play_again();
void exit_screen();

// Saves the caller's record and closes the door when the call has ended: from the daily
// check until the run's own save, wherever the call may have ended (an input, or output that
// found the carrier gone).
void close_if_call_ended();
// The game's inputs after which the call's end is looked at at once: the kit's read_line or
// pause_for_enter, then close_if_call_ended. The other looks stay where they are because
// output or a saved question comes between the input and the look, and a caller whose call
// the time limit or the sysop ended still sees that output.
void read_line_or_close(cstr<255>& answer, int max_length);
void pause_or_close();
