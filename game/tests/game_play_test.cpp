// One game against a scripted caller: letters, the menu, guesses, won, lost and quit games,
// and the game's text operations.
#include "game/game_play.h"

#include "game/door_flow.h"
#include "game/game_text.h"
#include "game/tests/game_test_support.h"

using namespace game_test;

namespace {

struct GamePlay : ::testing::Test {
    void SetUp() override { start_game_call(); }
    void TearDown() override { leave_directory(); }
};

const std::string menu_start =
    "Enter the number of the word you want to guess or ";

TEST(GameText, CentreAndUpper) {
    struct centre_case {
        std::string text;
        int width;
        std::string expected;
    } centre_cases[] = {
        {"abc", 79, std::string(38, ' ') + "abc"},
        {"abcd", 10, "   abcd"},
        {"", 79, std::string(39, ' ')},
        {std::string(80, 'x'), 79, std::string(79, 'x')},  // cut first, nothing in front
    };
    for (size_t i = 0; i < std::size(centre_cases); i++) {
        SCOPED_TRACE(i);
        cstr<255> text(centre_cases[i].text);
        centre_text(text, centre_cases[i].width);
        EXPECT_EQ(std::string(text.view()), centre_cases[i].expected);
    }
    struct upper_case_row {
        std::string text, expected;
    } upper_cases[] = {
        {"abc xyz-09", "ABC XYZ-09"},
        {"\x82t\xe9", "\x82T\xe9"},  // only a to z change
        {std::string(45, 'q'), std::string(40, 'Q')},
    };
    for (size_t i = 0; i < std::size(upper_cases); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(std::string(upper_text(upper_cases[i].text).view()), upper_cases[i].expected);
    }
}

TEST_F(GamePlay, RevealLetterMatchesOnlyThatCharacter) {
    set_question("", "NO. 1", "ONE");
    current_game.word1 = "NO. 1";
    current_game.word2 = "ONE";
    struct reveal_case {
        std::string letter, blanks1, blanks2;
    } cases[] = {
        {"", "*****", "***"},
        {"1", "****1", "***"},
        {".", "**.*1", "***"},
        {"N", "N*.*1", "*N*"},
        {"N", "N*.*1", "*N*"},  // the same letter again changes nothing
        {"NO", "N*.*1", "*N*"},
        {" ", "N*. 1", "*N*"},
    };
    for (size_t i = 0; i < std::size(cases); i++) {
        SCOPED_TRACE(i);
        reveal_letter(cases[i].letter);
        EXPECT_EQ(std::string(blanks[0].view()), cases[i].blanks1);
        EXPECT_EQ(std::string(blanks[1].view()), cases[i].blanks2);
    }
}

TEST_F(GamePlay, ThreeLettersSolvingBothWordsWinAtOnce) {
    player_record.points = 1000;
    set_question("Honey maker's view", "bee", "see");
    caller_types("b\rs\re\r");  // three letters
    caller_types("\r");         // the summary's pause
    caller_types("\r");         // the congratulation's pause
    play_game();

    EXPECT_TRUE(run_state.word1_solved && run_state.word2_solved);
    EXPECT_EQ(run_state.run_points, 500);
    EXPECT_FALSE(run_state.stop_playing);
    std::string out = sent();
    EXPECT_EQ(out.find(menu_start), std::string::npos);
    size_t summary = out.find(centred(colour(5), "G O O D  L U C K !"));
    size_t won = out.find(centred(colour(1), "Congratulation you have won!"));
    ASSERT_NE(summary, std::string::npos);
    ASSERT_NE(won, std::string::npos);
    EXPECT_LT(summary, won);
    EXPECT_NE(out.find(centred(colour(6), "You now have 1500 points.")), std::string::npos);
    EXPECT_NE(out.find(centred(colour(6), "BEE" + std::string(15, ' ') + "SEE")), std::string::npos);
}

TEST_F(GamePlay, SolvedWordLeavesTheMenuAndOtherKeysCostNothing) {
    set_question("Tall plant for a honey maker", "BEE", "TREE");
    caller_types("b\re\rx\r\r");          // BEE uncovered, **EE left
    caller_types("1\rx\r\r3\r");           // solved word, other keys, empty answer
    caller_types("2\rtree\r\r");           // the right guess in lower case
    caller_types("\r");                    // the congratulation's pause
    play_game();

    std::string out = sent();
    EXPECT_EQ(run_state.run_points, 500);
    EXPECT_EQ(run_state.guesses_left, 5);
    std::string prompt = menu_start + colour(7) + "Q" + colour(2) + " to quit (" + colour(3) + " 2" +
                         colour(6) + " Q)  >  ";
    EXPECT_EQ(count_of(out, prompt), 5u);
    EXPECT_EQ(count_of(out, colour(1) + " 1"), 0u);
    EXPECT_EQ(count_of(out, centred(colour(3), "You have 5 guesses remaining")), 5u);
    EXPECT_EQ(out.find("Enter your guess for Word 1"), std::string::npos);
    EXPECT_EQ(count_of(out, "Enter your guess for Word 2  > "), 1u);
    EXPECT_NE(out.find(centred(colour(5), "That is correct!")), std::string::npos);
    EXPECT_NE(out.find(centred(colour(7), "BEE" + std::string(15, ' ') + "**EE")), std::string::npos);
}

TEST_F(GamePlay, FifthWrongGuessLosesTheGame) {
    set_question("Feline in a topper", "CAT", "HAT");
    caller_types("x\ry\rz\r\r");
    caller_types("1\rcat\r\r");  // a right guess costs nothing
    for (int i = 0; i < 5; i++) caller_types("2\rbat\r\r");
    caller_types("\r");  // the pause after the last line
    play_game();

    std::string out = sent();
    EXPECT_EQ(run_state.guesses_left, 0);
    EXPECT_EQ(run_state.run_points, 0);
    EXPECT_FALSE(run_state.stop_playing);
    EXPECT_TRUE(run_state.word1_solved);
    EXPECT_FALSE(run_state.word2_solved);
    EXPECT_EQ(count_of(out, "Sorry that guess was incorrect"), 5u);
    EXPECT_EQ(count_of(out, centred(colour(3), "You have 5 guesses remaining")), 2u);
    EXPECT_EQ(count_of(out, centred(colour(3), "You have 1 guesses remaining")), 1u);
    EXPECT_EQ(count_of(out, "You have 0 guesses"), 0u);
    size_t lost = out.find(colour(1) + "Sorry you have used up all your chances\r\n");
    ASSERT_NE(lost, std::string::npos);
    EXPECT_EQ(out.find("HAT", lost), std::string::npos);  // the unsolved word is not shown
}

TEST_F(GamePlay, GuessTakesNoMoreCharactersThanTheWord) {
    set_question("Honey maker's view", "BEE", "SEE");
    caller_types("x\ry\rz\r\r");
    caller_types("1\rbeex\r\r");  // the fourth character is refused: BEE
    caller_types("2\rseen\r\r");
    caller_types("\r");
    play_game();
    EXPECT_EQ(run_state.run_points, 500);
    EXPECT_EQ(run_state.guesses_left, 5);
}

TEST_F(GamePlay, QuitEndsAtOnceAndClueIsCutTo40) {
    std::string clue = "abcdefghijabcdefghijabcdefghijabcdefghijklmno";  // 45 characters
    set_question(clue, "ONE", "TWO");
    caller_types("x\ry\rz\r\rq\r");  // Q: no pause follows
    play_game();

    EXPECT_TRUE(run_state.stop_playing);
    EXPECT_EQ(run_state.run_points, 0);
    std::string out = sent();
    std::string cut = "ABCDEFGHIJABCDEFGHIJABCDEFGHIJABCDEFGHIJ";
    EXPECT_NE(out.find(centred(colour(7), cut)), std::string::npos);  // the game screen
    EXPECT_NE(out.find(centred(colour(6), cut)), std::string::npos);  // the letter screens
    EXPECT_EQ(out.find("KLMNO"), std::string::npos);
    EXPECT_EQ(out.find("Congratulation"), std::string::npos);
}

// A caller's proposal as rzqtool merges it (a stand-in for each @ or $ that would open a
// code) reaches the next caller as text: no bell, blink, clear screen, form feed or pause.
TEST_F(GamePlay, MergedHostileProposalShowsAsText) {
    std::string clue = "\xe0" "X8F\xe0" "CLS@\xe0" "BEEP@ EVIL";
    set_question(clue, "\xe0" "WAIT@\xe0" "WAIT@", "SNONSTOP$");
    caller_types("x\ry\rz\r\rq\r");
    play_game();

    std::string out = sent();
    EXPECT_NE(out.find(centred(colour(6), clue)), std::string::npos);
    EXPECT_EQ(out.find('\a'), std::string::npos);
    EXPECT_EQ(out.find('\f'), std::string::npos);
    EXPECT_EQ(out.find(";5"), std::string::npos);
    EXPECT_EQ(out.find("Press (Enter) to continue:"), out.rfind("Press (Enter) to continue:"));
}

}  // namespace
