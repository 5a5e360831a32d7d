// read_configuration: RZ.CNF's eleven lines into game_settings, with the door's defaults.
// The kit reads line 1 on its own in door_startup to choose the serial driver.
#include "game/configuration.h"

#include "game/game_text.h"
#include "lintel/support/caller_record.h"
#include "lintel/support/fatal_error.h"
#include "lintel/support/kit_text_file.h"
#include "lintel/support/number_text.h"

game_settings_record game_settings;

void reset_game_settings() { game_settings = game_settings_record{}; }

void apply_configuration(const config_lines_record& lines) {
    game_settings.bbs_name = lines.line[config_bbs_name_line];
    game_settings.bulletin_path = lines.line[config_bulletin_line];
    game_settings.chances_per_game = text_to_int(lines.line[config_chances_line]);
    game_settings.games_per_run = text_to_int(lines.line[config_games_per_run_line]);
    game_settings.games_per_day = text_to_int(lines.line[config_games_per_day_line]);
    game_settings.adopt_option = upper_text(lines.line[config_adopt_line]);
    game_settings.comment_option = !(upper_text(lines.line[config_comment_line]) == "N");

    // A game with no guesses could only end by solving both words or quitting, so an
    // empty or non-numeric line 7 gets the same 5 the configuration maker writes.
    if (game_settings.chances_per_game == 0) game_settings.chances_per_game = default_chances_per_game;
    if (game_settings.games_per_run == 0) game_settings.games_per_run = default_games_per_run;
    if (game_settings.games_per_day == 0) game_settings.games_per_day = default_games_per_day;
    if (game_settings.bulletin_path.empty()) game_settings.bulletin_path = default_bulletin_path;
}

// Opens the file and reads its first eleven lines; the I/O result (0 = success).
static int load_config_lines(std::string_view path, config_lines_record& lines) {
    lines = config_lines_record{};
    kit_text_file file;
    text_assign(file, path);
    int result = text_reset(file);
    if (result != 0) return result;
    for (int n = 1; n <= config_line_count && !text_eof(file); n++) text_read_line(file, lines.line[n]);
    bool failed = file.read_failed;
    text_close(file);
    return failed ? 100 : 0;  // 100: the run-time error number of a failed read
}

void read_configuration() {
    config_lines_record lines;
    int result = load_config_lines(caller.config_path, lines);
    if (result != 0) runtime_error_exit(result, 0);
    apply_configuration(lines);
}
