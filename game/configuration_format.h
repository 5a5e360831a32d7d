// RZ.CNF's format: the line numbers of the sysop's door configuration and the door's defaults
// for empty lines, shared by the door (which reads it) and rzconfig (which writes it).
#pragma once
#include <cstdint>
#include <string_view>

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
