// RZ.CNF: the eleven lines into game_settings with the door's defaults, read from a file.
#include "game/configuration.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lintel/control/kit_reset.h"
#include "lintel/control/kit_startup.h"
#include "lintel/support/caller_record.h"
#include "lintel/support/dos_file.h"
#include "tests/support/kit_fixture.h"

static config_lines_record lines_of(const std::vector<std::string>& texts) {
    config_lines_record lines;
    for (size_t i = 0; i < texts.size() && i < size_t(config_line_count); i++) lines.line[i + 1] = texts[i];
    return lines;
}

TEST(Configuration, LinesBecomeSettingsWithTheDoorsDefaults) {
    struct {
        std::vector<std::string> lines;
        int16_t chances, per_run, per_day;
        const char* bulletin;
        const char* adopt;
        bool comment;
    } cases[] = {
        // Only six lines: the missing ones read empty.
        {{"I", "BBS", "Jo", "Ta", "", "RZ.BLT"}, 5, 3, 3, "RZ.BLT", "", true},
        {{"", "", "", "", "", "", "7", "2 games", "-4", "y", "n"}, 7, 2, 4, "blt99", "Y", false},
        {{"", "", "", "", "", "x", "abc", "abc", "0", "YES", "no"}, 5, 3, 3, "x", "YES", true},
        {{"", "", "", "", "", "", "0", "1", "1", " Y", "N "}, 5, 1, 1, "blt99", " Y", true},
    };
    int n = 0;
    for (auto& c : cases) {
        SCOPED_TRACE("case " + std::to_string(++n));
        reset_game_settings();
        apply_configuration(lines_of(c.lines));
        EXPECT_EQ(game_settings.chances_per_game, c.chances);
        EXPECT_EQ(game_settings.games_per_run, c.per_run);
        EXPECT_EQ(game_settings.games_per_day, c.per_day);
        EXPECT_EQ(game_settings.bulletin_path, c.bulletin);
        EXPECT_EQ(game_settings.adopt_option, c.adopt);
        EXPECT_EQ(game_settings.comment_option, c.comment);
    }
}

TEST(Configuration, AdoptLineIsUpperCasedAndCutTo40) {
    reset_game_settings();
    apply_configuration(lines_of({"", "", "", "", "", "", "", "", "", std::string(50, 'y')}));
    EXPECT_EQ(game_settings.adopt_option, std::string(40, 'Y'));
}

TEST(Configuration, ReadsTheFileNamedOnTheCommandLine) {
    scratch_dir dir;
    reset_kit_records();
    reset_game_settings();
    dir.write("door.cnf", "Bios\r\n" + std::string(300, 'B') + "\r\nJory\r\nTamberlin\r\n\r\nrz.blt\r\n6\r\n2\r\n4\r\n"
                          "y\r\nN\r\nline twelve\r\n");
    caller.config_path = "door.cnf";
    read_configuration();
    EXPECT_EQ(game_settings.bbs_name, std::string(255, 'B'));
    EXPECT_EQ(game_settings.bulletin_path, "rz.blt");
    EXPECT_EQ(game_settings.chances_per_game, 6);
    EXPECT_EQ(game_settings.games_per_run, 2);
    EXPECT_EQ(game_settings.games_per_day, 4);
    EXPECT_EQ(game_settings.adopt_option, "Y");
    EXPECT_FALSE(game_settings.comment_option);

    dir.write("short.cnf", "Bios\r\nBoard\x1a" "after the end\r\n");
    caller.config_path = "short.cnf";
    read_configuration();
    EXPECT_EQ(game_settings.bbs_name, "Board");
    EXPECT_EQ(game_settings.bulletin_path, "blt99");
    EXPECT_EQ(game_settings.chances_per_game, 5);
    EXPECT_TRUE(game_settings.comment_option);
}

// The kit reads line 1 of the same file to choose the serial driver: I or H (any case) for a
// remote caller selects the interrupt method; everything else keeps the BIOS method.
TEST(Configuration, KitReadsTheDriverTypeFromLineOne) {
    scratch_dir dir;
    struct {
        const char* line1;
        bool local_login;
        bool bios;
    } cases[] = {
        {"interrupt", false, false}, {"Hardware", false, false}, {"bios", false, true},
        {"", false, true},           {" Interrupt", false, true}, {"interrupt", true, true},
    };
    int n = 0;
    for (auto& c : cases) {
        SCOPED_TRACE("case " + std::to_string(++n) + ": '" + c.line1 + "'");
        reset_kit_records();
        dir.write("RZ.CNF", std::string(c.line1) + "\r\nBoard\r\n");
        caller.config_path = "RZ.CNF";
        caller.local_login = c.local_login;
        read_driver_type();
        EXPECT_EQ(caller.bios_method, c.bios);
    }
}
