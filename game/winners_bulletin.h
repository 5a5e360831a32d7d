// The winners bulletin: the player table loaded from rz.usr, its sort by points and the plain
// and colour bulletin files.
#pragma once
#include <cstdint>

#include "game/player_file.h"

// The table lists at most this many callers.
constexpr int player_table_capacity = 400;

struct player_table_data {
    player_entry entries[player_table_capacity + 1];  // entries 1 to 400; 0 is unused
    int16_t count = 0;
};

extern player_table_data player_table;

void reset_winners_bulletin();

void show_winners();
void write_bulletin();
void sort_players();
