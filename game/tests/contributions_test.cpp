// newclue.txt and comment.dat byte for byte after scripted dialogues, and a call that ends
// during them (in a child process that closes the door).
#include "game/contributions.h"

#include "game/tests/game_test_support.h"
#include "lintel/support/tests/interleaved_writer.h"

using namespace game_test;

namespace {

struct Contributions : ::testing::Test {
    void SetUp() override { start_game_call(); }
    void TearDown() override { leave_directory(); }
};

TEST_F(Contributions, NewClueAfterARejectedEntry) {
    write_file("newclue.txt", "OLD CLUE,ONE,TWO\r\n\x1a");  // appended over the end-of-file mark
    caller_types("y\rfirst try\rone\rtwo\rn\r");  // rejected: the dialogue starts again
    std::string clue = "A clue, with a comma and more than forty characters: 60 ch.";
    clue.resize(60, '.');
    caller_types("Y\r" + clue + "\rf,at\rcat\r\r\r");  // Enter confirms; Enter for the pause
    offer_new_clue();
    EXPECT_EQ(file_bytes("newclue.txt"),
              "OLD CLUE,ONE,TWO\r\nA CLUE  WITH A COMMA AND MORE THAN FORTY,F AT,CAT\r\n");
    std::string out = sent();
    EXPECT_EQ(count_of(out, "Would you like to enter a clue and a pair of rhyming words? (y/N)  "), 2u);
    EXPECT_NE(out.find(colour(2) + "Word 1:  " + colour(7) + "F,AT\r\n"), std::string::npos);
}

TEST_F(Contributions, NewClueLeftWithoutSaving) {
    const char* scripts[] = {"\r", "n\r", "y\r\r", "y\rclue\r\r", "y\rclue\rone\r\r", "y\rclue\rone\rtwo\rn\rn\r"};
    for (const char* script : scripts) {
        SCOPED_TRACE(script);
        caller_types(script);
        offer_new_clue();
        EXPECT_TRUE(fake_line.to_door.empty());
        EXPECT_FALSE(file_exists("newclue.txt"));
    }
}

TEST_F(Contributions, CommentBlocks) {
    struct comment_case {
        std::string script, block;
    } cases[] = {
        {"y\rHello sysop\rnice game\r\r\r",
         "12-22-26-------------------------\r\nJOHN SMITH\r\nHello sysop\r\nnice game\r\n"
         "------------------------------\r\n"},
        {"Y\r\r\r", "12-22-26-------------------------\r\nJOHN SMITH\r\n------------------------------\r\n"},
        {"n\r", ""},
    };
    std::string expected;
    for (size_t i = 0; i < std::size(cases); i++) {
        SCOPED_TRACE(i);
        caller_types(cases[i].script);
        offer_comment();
        expected += cases[i].block;
        EXPECT_TRUE(fake_line.to_door.empty());
        EXPECT_EQ(file_bytes("comment.dat"), expected);
    }
}

// Another node's caller confirms a proposal of their own (a real process) at each host
// call the door makes while saving: on a missing newclue.txt and on an existing one, both
// proposals and the older line are kept.
void other_node_proposes() {
    com_close();  // what this process's caller typed ahead is not the other caller's
    fake_line.to_door.clear();
    com_open();
    caller_types("y\rother clue\rthree\rfour\r\r\r");
    offer_new_clue();
}

TEST_F(Contributions, ProposalsFromTwoNodesAtOnceAreBothKept) {
    const std::string mine = "MY CLUE,ONE,TWO\r\n", other = "OTHER CLUE,THREE,FOUR\r\n";
    for (const char* before : {(const char*)nullptr, "OLD,A,B\r\n"}) {
        auto run = [&](int n, void (*writer)()) {
            std::remove("newclue.txt");
            if (before) write_file("newclue.txt", before);
            interleaved_writer::interleave_at(n, writer);
            caller_types("y\rmy clue\rone\rtwo\r\r\r");
            offer_new_clue();
            reset_host_files();
        };
        run(0, nullptr);
        int calls = interleaved_writer::calls_made();
        for (int n = 1; n <= calls; n++) {
            SCOPED_TRACE(std::string(before ? "existing" : "missing") + " file, other node before call " +
                         std::to_string(n));
            run(n, other_node_proposes);
            std::string old = before ? before : "";
            std::string after = file_bytes("newclue.txt");
            EXPECT_TRUE(after == old + mine + other || after == old + other + mine) << after;
        }
    }
}

// The caller's name goes into comment.dat with its control characters blanked.
TEST_F(Contributions, CommentNameHasItsControlCharactersBlanked) {
    caller.user_name = "JOHN\x1b[6n\x07SMITH";
    caller_types("y\rhi\r\r\r");
    offer_comment();
    EXPECT_EQ(file_bytes("comment.dat"),
              "12-22-26-------------------------\r\nJOHN [6n SMITH\r\nhi\r\n------------------------------\r\n");
}

// A full disk cuts the append of a proposal or a comment after 5 or 10 bytes: the door ends
// through the run-time error report and the file is exactly as long as before, so the next
// caller's entry follows the old lines whole, on lines of its own.
TEST_F(Contributions, AppendCutShortByAFullDiskLeavesNoFragment) {
    struct append_case {
        const char* file;
        std::string before;
        void (*dialogue)();
        const char* failing_script;
        const char* next_script;
        std::string next_entry;
    } cases[] = {
        {"newclue.txt", "OLD CLUE,ONE,TWO\r\n", offer_new_clue, "y\rclue\rclue\rclue\r\r",
         "y\rclue of next caller\rworda\rwordb\r\r\r", "CLUE OF NEXT CALLER,WORDA,WORDB\r\n"},
        {"comment.dat", "12-21-26-------------------------\r\nANN\r\nhi\r\n------------------------------\r\n",
         offer_comment, "y\rthe first caller's words\r\r",
         "y\rnext\r\r\r",
         "12-22-26-------------------------\r\nJOHN SMITH\r\nnext\r\n------------------------------\r\n"},
    };
    for (const append_case& c : cases) {
        for (int64_t cut_after : {5, 10}) {
            SCOPED_TRACE(std::string(c.file) + " cut after " + std::to_string(cut_after));
            write_file(c.file, c.before);
            fake_line.to_door.clear();
            caller_types(c.failing_script);
            host_process.exit = real_exit;
            EXPECT_EXIT(
                {
                    host_files_limit_writes(cut_after);
                    c.dialogue();
                },
                ::testing::ExitedWithCode(99), "");
            host_process.exit = no_exit_expected;
            EXPECT_EQ(file_bytes(c.file), c.before);

            fake_line.to_door.clear();  // the child took the script, the parent still holds it
            caller_types(c.next_script);
            c.dialogue();
            EXPECT_EQ(file_bytes(c.file), c.before + c.next_entry);
        }
    }
}

TEST_F(Contributions, EndedCallClosesTheDoorWithoutWritingTheEndedKey) {
    prepare_close_down();
    when_script_ends = script_end::hang_up;
    caller_types("y\rA proposed clue\r");
    EXPECT_EXIT(offer_new_clue(), ::testing::ExitedWithCode(0), "");
    EXPECT_FALSE(file_exists("newclue.txt"));

    fake_line.to_door.clear();  // the child took the first script, the parent still holds it
    caller_types("y\rfirst line\r");
    EXPECT_EXIT(offer_comment(), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(file_bytes("comment.dat"),
              "12-22-26-------------------------\r\nJOHN SMITH\r\nfirst line\r\n------------------------------\r\n");
}

}  // namespace
