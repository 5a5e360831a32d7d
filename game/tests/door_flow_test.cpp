// The door's own screens and its game loop against a scripted caller; a call that ends in the
// middle of a game, in a child process that closes the door.
#include "game/door_flow.h"

#include "game/tests/game_test_support.h"

using namespace game_test;

namespace {

struct DoorFlow : ::testing::Test {
    void SetUp() override { start_game_call(); }
    void TearDown() override { leave_directory(); }
};

TEST_F(DoorFlow, TitleScreenShowsTheFileUnexpandedOrItsAbsence) {
    caller_types("k\r");  // a key for the missing file, Enter for the pause
    title_screen();
    std::string out = sent();
    size_t missing = out.find("RZ.SCR   Not found\r\n");
    ASSERT_NE(missing, std::string::npos);
    EXPECT_NE(out.find(centred(colour(6), "Version 1.9"), missing), std::string::npos);

    forget_sent();
    write_file("rz.scr", "Welcome $RED$ as typed\r\nsecond line\r\n");
    caller_types("\r");
    title_screen();
    out = sent();
    EXPECT_EQ(out.find("Not found"), std::string::npos);
    EXPECT_NE(out.find("Welcome $RED$ as typed\r\nsecond line\r\n"), std::string::npos);
}

TEST_F(DoorFlow, HelpOfferAndPlayAgainAnswers) {
    struct help_case {
        std::string script;
        bool with_help_file;
        bool stop;
        bool help_shown;
    } help_cases[] = {
        {"\r", false, false, false},
        {"n\r", false, false, false},
        {"N\r", false, false, false},
        {"y\rk\r\r", false, false, true},  // missing rz.hlp waits for a key
        {"y\r\rn\r", true, true, true},
        {"Y\r\rN\r", true, true, true},
        {"x\r\r\r", true, false, true},
    };
    for (size_t i = 0; i < std::size(help_cases); i++) {
        SCOPED_TRACE(i);
        std::filesystem::remove(work_dir / "rz.hlp");
        if (help_cases[i].with_help_file) write_file("rz.hlp", "How to play\r\n");
        forget_sent();
        caller_types(help_cases[i].script);
        help_offer();
        EXPECT_TRUE(fake_line.to_door.empty());
        EXPECT_EQ(run_state.stop_playing, help_cases[i].stop);
        bool shown = sent().find(help_cases[i].with_help_file ? "How to play" : "RZ.HLP   Not found") != std::string::npos;
        EXPECT_EQ(shown, help_cases[i].help_shown);
    }

    struct again_case {
        std::string answer;
        bool stop;
    } again_cases[] = {{"y", false}, {"Y", false}, {"", true}, {"n", true}, {"x", true}};
    for (size_t i = 0; i < std::size(again_cases); i++) {
        SCOPED_TRACE(again_cases[i].answer);
        run_state.stop_playing = false;
        forget_sent();
        caller_types(again_cases[i].answer + "\r");
        ask_play_again();
        EXPECT_EQ(run_state.stop_playing, again_cases[i].stop);
        EXPECT_NE(sent().find("Would you like to play again " + colour(7) + "JOHN" + colour(6) + " (y/N) "),
                  std::string::npos);
    }
    // A first name that spells codes is shown as it is.
    caller.first_name = "@X8F@BEEP@$NONSTOP$";
    forget_sent();
    caller_types("n\r");
    ask_play_again();
    EXPECT_NE(sent().find(colour(7) + "@X8F@BEEP@$NONSTOP$" + colour(6)), std::string::npos);
}

TEST_F(DoorFlow, ExitScreenCutsOnlyTheCentredBbsName) {
    game_settings.comment_option = false;
    game_settings.adopt_option = "N";
    std::string name(100, 'W');
    game_settings.bbs_name = name;
    exit_screen();
    std::string out = sent();
    EXPECT_NE(out.find(centred(colour(1), "Thank you for playing") + centred(colour(7), "Rhymaze") + "\r\n\r\n" +
                       centred(colour(2), ("Brought to you by " + name).substr(0, 79))),
              std::string::npos);
    EXPECT_NE(out.find(colour(3) + "Returning you back to  " + colour(7) + name + "\r\n"), std::string::npos);
}

TEST_F(DoorFlow, TwoWinsInOneRunStoreTheSecondQuestionAndAllPoints) {
    write_file("rhymaze.dat", question_bytes("Honey maker's view", "BEE", "SEE") +
                                  question_bytes("Feline in a topper", "CAT", "HAT") +
                                  question_bytes("Spare", "ONE", "TWO"));
    find_player();
    EXPECT_FALSE(daily_limit_exceeded());
    caller_types("b\rs\re\r\r\r");       // game 1: the letters solve both words
    caller_types("y\r");                 // play again
    caller_types("c\ra\rt\r\r2\rhat\r\r\r");  // game 2: CAT by letters, HAT guessed
    caller_types("n\r");                 // no third game
    run_game_loop();
    EXPECT_EQ(run_state.games_left, 1);
    EXPECT_EQ(question_number, 2);
    save_player();
    EXPECT_EQ(file_bytes("rz.usr"), player_image("SYSOP", 0, "", 0, 0, 0) +
                                        player_image("JOHN SMITH", 1, test_date, 1, 1000, 2));
    EXPECT_NE(sent().find(centred(colour(6), "You now have 1000 points.")), std::string::npos);
}

TEST_F(DoorFlow, GameLoopEndings) {
    write_file("rhymaze.dat", question_bytes("Honey maker's view", "BEE", "SEE"));
    find_player();

    // One game per run: no play-again question.
    game_settings.games_per_run = 1;
    caller_types("b\rs\re\r\r\r");
    run_game_loop();
    EXPECT_EQ(run_state.games_left, 0);
    EXPECT_EQ(sent().find("Would you like to play again"), std::string::npos);

    // Q ends the loop at once, without the question.
    game_settings.games_per_run = 3;
    run_state = door_run_state();
    forget_sent();
    caller_types("x\ry\rz\r\rq\r");
    run_game_loop();
    EXPECT_EQ(run_state.games_left, 2);
    EXPECT_TRUE(run_state.stop_playing);
    EXPECT_EQ(sent().find("Would you like to play again"), std::string::npos);

    // No question file: no game at all.
    std::filesystem::remove(work_dir / "rhymaze.dat");
    run_state = door_run_state();
    caller_types("\r");
    run_game_loop();
    EXPECT_EQ(run_state.games_left, 3);
    EXPECT_TRUE(run_state.stop_playing);
}

TEST_F(DoorFlow, CallEndingInTheMiddleOfAGameSavesTheRecord) {
    prepare_close_down();
    find_player();
    daily_limit_exceeded();
    run_state.run_points = 500;  // an earlier game of this run was won
    set_question("Honey maker's view", "BEE", "SEE");
    caller_types("b\r");
    when_script_ends = script_end::hang_up;
    EXPECT_EXIT(play_game(), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(file_bytes("rz.usr"), player_image("SYSOP", 0, "", 0, 0, 0) +
                                        player_image("JOHN SMITH", 1, test_date, 1, 500, 0));
}

}  // namespace
