// RZ.CNF read by the door: the eleven lines of the sysop's configuration and the
// game_settings they fill (line numbers and defaults in configuration_format.h).
#pragma once
#include <cstdint>
#include <string_view>

#include "game/configuration_format.h"
#include "lintel/support/counted_string.h"

struct game_settings_record {
    cstr<255> bbs_name;
    cstr<255> bulletin_path;
    int16_t chances_per_game = 0;
    int16_t games_per_run = 0;   // also the run's count of games left (run_door counts it down)
    int16_t games_per_day = 0;
    cstr<40> adopt_option;       // upper-cased line 10; the adoption display runs when exactly "Y"
    bool comment_option = false; // off only when line 11, upper-cased, is exactly "N"
};
extern game_settings_record game_settings;

void reset_game_settings();

// The eleven lines as read from the file (missing lines are empty).
struct config_lines_record {
    cstr<255> line[config_line_count + 1];  // line[1] .. line[11]; line[0] unused
};

// Fills game_settings from RZ.CNF lines, applying the door's defaults.
void apply_configuration(const config_lines_record& lines);

// Reads the configuration file named on the command line into game_settings. A file that
// cannot be opened or read ends the door through the kit's run-time error report.
void read_configuration();
