// The working variables of one door run, shared by the door's flow, the game and the
// question draw.
#pragma once
#include <cstdint>

struct door_run_state {
    bool stop_playing = false;  // no further game in this run
    int32_t run_points = 0;     // points won in this run, added to the stored total at the end
    int16_t games_left = 0;     // games still allowed in this run
    int16_t guesses_left = 0;   // guesses left in the current game
    bool word1_solved = false;
    bool word2_solved = false;
};

extern door_run_state run_state;

void reset_run_state();
