// Whole door runs for a remote caller on a fixture PCBoard system, each in a child process
// that ends through close_door: the files left behind and what the caller was sent.
#include "game/door_flow.h"

#include "game/tests/game_test_support.h"
#include "lintel/control/tests/control_test_setup.h"

using namespace game_test;
using namespace pcboard_fixture;

namespace {

constexpr int users_caller_offset = 400;  // the caller is USERS record 2

// What the caller was sent, kept in the work directory when the door ends.
void keep_what_was_sent() {
    std::ofstream out("sent.txt", std::ios::binary | std::ios::trunc);
    out << fake_line.from_door;
}

struct WholeDoorRun : ::testing::Test {
    system_directory dir;
    std::vector<uint8_t> users_before;

    void SetUp() override { control_test::reset_kit(dir, control_test::test_day_at(20, 45)); }
    void TearDown() override { std::filesystem::current_path(dir.root.parent_path()); }

    // The caller of the fixture with graphics on or off; USERS with page length 0 (no More
    // prompts) and the bit the door clears set; RZ.CNF with one game per run and the comment
    // offer on; two questions.
    void prepare(char graphics_mode) {
        caller_fields sys;
        sys.graphics_mode = graphics_mode;
        auto dat = default_dat_lines();
        dat[89] = "0";  // no keyboard time-out: a short script must fail, not time out
        dir.write_all(sys, {}, dat);
        std::vector<uint8_t> users = dir.file("USERS");
        users[users_caller_offset + 110] = 0;
        users[users_caller_offset + 392] |= 4;
        pcboard_fixture::write_file(dir.pcb / "USERS", users);
        users_before = users;
        pcboard_fixture::write_file(dir.work / "RZ.CNF",
                                    std::string("BIOS\r\nTest BBS\r\nJory\r\nTamberlin\r\n\r\nRZ.BLT\r\n5\r\n1\r\n3\r\nN\r\nY\r\n"));
        pcboard_fixture::write_file(dir.work / "rz.scr", std::string("Welcome to the maze\r\n"));
        pcboard_fixture::write_file(dir.work / "rhymaze.dat", question_bytes("Honey maker's view", "BEE", "SEE") +
                                                                  question_bytes("Feline in a topper", "CAT", "HAT"));
    }

    void run(const std::string& script) {
        EXPECT_EXIT(
            {
                control_test::command_line_args args({"RZ.CNF", "C:\\PCB"});
                control_test::start_kit(args);
                host_wait.wait_for_input = scripted_wait;
                when_script_ends = script_end::fail;
                host_add_restore(keep_what_was_sent);
                caller_types(script);
                run_door();
            },
            ::testing::ExitedWithCode(0), "");
    }

    std::string work_file(const std::string& name) { return read_text(dir.work / name); }
    bool work_exists(const std::string& name) { return std::filesystem::exists(dir.work / name); }
};

TEST_F(WholeDoorRun, WonGameFromTitleToClose) {
    prepare('Y');
    run("\r"             // title pause
        "\r"             // no help
        "b\rs\re\r\r\r"  // the letters solve both words
        "n\r"            // no new clue
        "n\r"            // no winners list
        "n\r");          // no comment
    EXPECT_EQ(work_file("rz.usr"), player_image("SYSOP", 0, "", 0, 0, 0) +
                                       player_image("JOHN SMITH", 1, test_date, 1, 500, 1));
    EXPECT_NE(work_file("RZ.BLT").find("JOHN SMITH" + std::string(14 + 26 + 6, ' ') + "500\r\n"), std::string::npos);
    EXPECT_TRUE(work_exists("RZ.BLTg"));
    std::vector<uint8_t> users_after = dir.file("USERS");
    std::vector<uint8_t> expected = users_before;
    expected[users_caller_offset + 392] &= uint8_t(~4);
    EXPECT_EQ(users_after, expected);
    std::string out = work_file("sent.txt");
    EXPECT_NE(out.find("Welcome to the maze\r\n"), std::string::npos);
    EXPECT_EQ(out.find("Would you like to play again"), std::string::npos);  // one game per run
    EXPECT_NE(out.find("Brought to you by Test BBS"), std::string::npos);
}

TEST_F(WholeDoorRun, DecliningAnsiLeavesThePlayerFileAlone) {
    prepare('N');
    run("n\r"    // no ANSI graphics
        "n\r");  // no comment
    EXPECT_FALSE(work_exists("rz.usr"));
    std::string out = work_file("sent.txt");
    EXPECT_NE(out.find("Do you want ANSI Graphics ? (Y/n)  "), std::string::npos);
    EXPECT_NE(out.find("Thank you for playing"), std::string::npos);
    EXPECT_EQ(out.find("\x1b["), out.find("\x1b[2J"));  // no colour without graphics
}

TEST_F(WholeDoorRun, EnterAtTheAnsiQuestionForcesGraphicsOnAndAQuitGameStillCounts) {
    prepare('N');
    run("\r"                 // Enter: go on with ANSI graphics
        "\r"                 // title pause
        "\r"                 // no help
        "x\ry\rz\r\rq\r"     // three letters that miss, then Q
        "n\rn\rn\r");        // no new clue, no winners list, no comment
    std::string out = work_file("sent.txt");
    size_t question = out.find("Do you want ANSI Graphics ? (Y/n)  ");
    ASSERT_NE(question, std::string::npos);
    EXPECT_EQ(out.find("\x1b[0;1;"), out.find("\x1b[0;1;", question));  // colour only after it
    EXPECT_NE(out.find("\x1b[0;1;36m" + std::string(34, ' ') + "Version 1.9\r\n"), std::string::npos);
    EXPECT_EQ(out.find("Would you like to play again"), std::string::npos);
    EXPECT_EQ(work_file("rz.usr"), player_image("SYSOP", 0, "", 0, 0, 0) +
                                       player_image("JOHN SMITH", 1, test_date, 1, 0, 0));
}

TEST_F(WholeDoorRun, FourthRunOfTheDayIsRefusedAndNotCounted) {
    prepare('Y');
    std::string stored = player_image("SYSOP", 0, "", 0, 0, 0) + player_image("JOHN SMITH", 3, test_date, 3, 1500, 1);
    pcboard_fixture::write_file(dir.work / "rz.usr", stored);
    run("\r"     // title pause
        "\r"     // the limit's pause
        "n\r"    // no winners list
        "n\r");  // no comment
    EXPECT_EQ(work_file("rz.usr"), stored);
    EXPECT_NE(work_file("sent.txt").find("Sorry you have exceeded the number of times a user may play this game per day"),
              std::string::npos);
    EXPECT_NE(work_file("RZ.BLT").find("JOHN SMITH"), std::string::npos);
}

TEST_F(WholeDoorRun, NotPlayingAfterTheHelpLeavesTheRecordUnsaved) {
    prepare('Y');
    run("\r"         // title pause
        "y\rk\r"     // help wanted: rz.hlp is missing, a key, the pause
        "n\r"        // do not play
        "n\r"        // no winners list
        "n\r");      // no comment
    EXPECT_EQ(work_file("rz.usr"), player_image("SYSOP", 0, "", 0, 0, 0) +
                                       player_image("JOHN SMITH", 0, test_date, 0, 0, 0));
    EXPECT_NE(work_file("sent.txt").find("RZ.HLP   Not found"), std::string::npos);
}

}  // namespace
