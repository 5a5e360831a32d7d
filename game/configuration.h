// RZ.CNF: the eleven lines of the sysop's door configuration and the game_settings they fill.
// The door reads them here; rzconfig writes them with the same line numbers and defaults.
#pragma once
#include <cstdint>
#include <string_view>

#include "lintel/support/counted_string.h"

// Line numbers of RZ.CNF (1-based), shared by the door and rzconfig.
constexpr int config_line_count = 11;
constexpr int config_driver_line = 1;       // I(nterrupt), H(ardware) or B(ios); read by the kit
constexpr int config_bbs_name_line = 2;
constexpr int config_sysop_first_line = 3;
constexpr int config_sysop_last_line = 4;
constexpr int config_reserved_line = 5;
constexpr int config_bulletin_line = 6;
constexpr int config_chances_line = 7;
constexpr int config_games_per_run_line = 8;
constexpr int config_games_per_day_line = 9;
constexpr int config_adopt_line = 10;
constexpr int config_comment_line = 11;

// The door's own defaults for lines that are empty or 0.
constexpr int16_t default_chances_per_game = 5;
constexpr int16_t default_games_per_run = 3;
constexpr int16_t default_games_per_day = 3;
constexpr std::string_view default_bulletin_path = "blt99";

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

// Reads up to eleven lines of a DOS text file (CR LF or LF, Ctrl-Z ends it; longer lines cut
// to 255 characters). False when the file cannot be opened or read.
bool read_config_lines(std::string_view path, config_lines_record& lines);

// Reads the configuration file named on the command line into game_settings. A file that
// cannot be opened or read ends the door through the kit's run-time error report.
void read_configuration();
