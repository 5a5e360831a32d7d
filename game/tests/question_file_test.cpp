// Question files: the record image at its offsets, the list-line split, the draw order with
// its count - 1 rule, trimmed words and blanks, and the not-found road for unusable files.
#include "game/question_file.h"

#include <gtest/gtest.h>

#include <string>

#include "game/player_file.h"
#include "game/run_state.h"
#include "tests/support/kit_fixture.h"
#include "tests/support/question_records.h"

TEST(QuestionFile, ImageFieldsSitAtTheirOffsets) {
    uint8_t image[question_record_size];
    for (uint8_t& b : image) b = '#';
    question_fields q;
    q.clue = "Overweight feline";
    q.word1 = "FAT";
    q.word2 = "CAT";
    question_to_image(q, image);
    EXPECT_EQ(image[0], 17);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(image + 1), 18), "Overweight feline#");
    EXPECT_EQ(image[46], 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(image + 47), 4), "FAT#");
    EXPECT_EQ(image[62], 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(image + 63), 4), "CAT#");
    EXPECT_EQ(image[77], '#');

    question_fields back = question_from_image(image);
    EXPECT_EQ(back.clue, "Overweight feline");
    EXPECT_EQ(back.word1, "FAT");
    EXPECT_EQ(back.word2, "CAT");

    image[46] = 200;  // a length beyond the field's capacity is cut to it
    EXPECT_EQ(question_from_image(image).word1.size(), 15);
}

TEST(QuestionFile, ListLinesSplitAtTheFirstTwoCommas) {
    struct {
        std::string line, clue, word1, word2;
    } cases[] = {
        {"Overweight feline,FAT,CAT", "Overweight feline", "FAT", "CAT"},
        {"no comma anywhere in it", "", "", "no comma anywhe"},
        {"a,b,c,d", "a", "b", "c,d"},
        {" x , y , z ", " x ", " y ", " z "},
        {"clue only,", "clue only", "", ""},
        {"", "", "", ""},
        {std::string(46, 'c') + ",w,v", std::string(45, 'c'), "w", "v"},
    };
    int n = 0;
    for (auto& c : cases) {
        SCOPED_TRACE("case " + std::to_string(++n) + ": " + c.line);
        question_fields q = split_question_line(c.line);
        EXPECT_EQ(q.clue, c.clue);
        EXPECT_EQ(q.word1, c.word1);
        EXPECT_EQ(q.word2, c.word2);
    }
    question_fields q = split_question_line("Clue,ONE,TWO");
    EXPECT_EQ(join_question_line(q), "Clue,ONE,TWO");
}

TEST(QuestionFile, DrawOrderSkipsTheLastRecordUnlessItIsAlone) {
    struct {
        int32_t last_won, count;
        int16_t expected;
    } cases[] = {
        {0, 10, 1},  {8, 10, 9},  {9, 10, 1},     {10, 10, 1}, {0, 1, 1}, {5, 1, 1},
        {0, 2, 1},   {1, 2, 1},   {0x10003, 10, 4},  // only the low 16 bits count
        {-1, 10, 1},                                // a hand-edited negative number starts again
    };
    int n = 0;
    for (auto& c : cases) {
        SCOPED_TRACE("case " + std::to_string(++n));
        EXPECT_EQ(next_question_number(c.last_won, c.count), c.expected);
    }
}

TEST(QuestionFile, BlanksHaveOneStarPerCharacterAndAtLeastOne) {
    EXPECT_EQ(make_blanks("CAT"), "***");
    EXPECT_EQ(make_blanks("TWO WORDS"), "*********");
    EXPECT_EQ(make_blanks(""), "*");
}

// draw_question against a rhymaze.dat in a scratch directory, with a scripted caller.
class DrawQuestion : public ::testing::Test {
protected:
    scratch_dir dir;
    void SetUp() override {
        kit_test::start_call();
        reset_question_state();
        reset_run_state();
        reset_player_file();
    }
    // Records whose unused bytes are blanks: the reader takes the counted bytes only.
    static std::string record(const std::string& clue, const std::string& word1, const std::string& word2) {
        return question_bytes(clue, word1, word2, ' ');
    }
};

TEST_F(DrawQuestion, TakesTheCallersNextRecordWithTrimmedWords) {
    dir.write("rhymaze.dat", record("First", "ONE", "TWO") + record("Second clue ", "PADDED  \t", "ICE CREAM") +
                                 record("Third", "X", "Y"));
    player_record.last_won_question = 1;
    draw_question();
    EXPECT_FALSE(run_state.stop_playing);
    EXPECT_EQ(question_number, 2);
    EXPECT_EQ(question_record.clue, "Second clue ");  // the clue keeps its blanks
    EXPECT_EQ(question_record.word1, "PADDED");
    EXPECT_EQ(question_record.word2, "ICE CREAM");
    EXPECT_EQ(blanks[0], "******");
    EXPECT_EQ(blanks[1], "*********");

    player_record.last_won_question = 2;  // the last of three records is skipped
    draw_question();
    EXPECT_EQ(question_number, 1);
    EXPECT_EQ(question_record.word1, "ONE");
}

TEST_F(DrawQuestion, MissingEmptyOrShortFilesStopPlaying) {
    struct {
        const char* what;
        bool create;
        std::string bytes;
    } cases[] = {
        {"missing", false, ""},
        {"empty", true, ""},
        {"shorter than one record", true, std::string(77, 'x')},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(dir.path / "rhymaze.dat");
        if (c.create) dir.write("rhymaze.dat", c.bytes);
        reset_run_state();
        kit_test::forget_sent();
        kit_test::caller_types("\r");  // the pause
        draw_question();
        EXPECT_TRUE(run_state.stop_playing);
        std::string shown = kit_test::sent();
        EXPECT_NE(shown.find("Rhymaze question file not found"), std::string::npos) << shown;
        EXPECT_NE(shown.find("Please notify the Sysop"), std::string::npos) << shown;
    }
}
