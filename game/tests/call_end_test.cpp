// A call that ends at each prompt of a game, in a child process that closes the door: the
// exit code, and the caller's record saved once with what the run had won by then.
#include "game/door_flow.h"

#include <cstdlib>

#include "game/tests/game_test_support.h"

using namespace game_test;

namespace {

struct CallEnd : ::testing::Test {
    void SetUp() override { start_game_call(); }
    void TearDown() override { leave_directory(); }
};

// Where one wins the first question (BEE, SEE) with letters that uncover nothing.
constexpr const char* letters = "x\ry\rz\r\r";

TEST_F(CallEnd, AtEachPromptOfAGameSavesTheRecordOnceWithWhatWasWon) {
    struct row {
        const char* prompt;   // where the caller hangs up
        std::string keys;     // typed before it
        int chances;
        int32_t points;       // stored in the record
        int32_t question;     // the last question won
    };
    const std::string solved = std::string(letters) + "1\rbee\r\r2\rsee\r";
    const std::string won = solved + "\r\r";
    const row rows[] = {
        {"first letter", "", 5, 0, 0},
        {"second letter", "x\r", 5, 0, 0},
        {"third letter", "x\ry\r", 5, 0, 0},
        {"good luck pause", "x\ry\rz\r", 5, 0, 0},
        {"menu", letters, 5, 0, 0},
        {"guess", std::string(letters) + "1\r", 5, 0, 0},
        {"wrong guess pause", std::string(letters) + "1\rbad\r", 5, 0, 0},
        {"correct guess pause", std::string(letters) + "1\rbee\r", 5, 0, 0},
        {"menu after a correct guess", std::string(letters) + "1\rbee\r\r", 5, 0, 0},
        {"chances used up pause", std::string(letters) + "1\rbad\r\r", 1, 0, 0},
        {"second correct guess pause", solved, 5, 0, 0},  // the win comes after it
        {"win pause", solved + "\r", 5, 500, 1},
        {"play again", won, 5, 500, 1},
        {"second game's first letter", won + "y\r", 5, 500, 1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.prompt);
        write_file("rz.usr", "");
        std::filesystem::remove(work_dir / "rz.usr");
        write_file("rhymaze.dat", question_bytes("Honey maker's view", "BEE", "SEE") +
                                      question_bytes("Feline in a topper", "CAT", "HAT"));
        EXPECT_EXIT(
            {
                prepare_close_down();
                game_settings.chances_per_game = int16_t(r.chances);
                find_player();
                daily_limit_exceeded();
                caller_types(r.keys);
                when_script_ends = script_end::hang_up;
                run_game_loop();
                std::_Exit(3);  // the loop returned: the ended call was not seen
            },
            ::testing::ExitedWithCode(0), "");
        EXPECT_EQ(file_bytes("rz.usr"), player_image("SYSOP", 0, "", 0, 0, 0) +
                                            player_image("JOHN SMITH", 1, test_date, 1, r.points, r.question));
    }
}

}  // namespace
