// rzqtool driven through a scripted standard input in a temporary directory: the record
// bytes of /R and /M, the list written by /D, manual entry, and the files kept on failure.
#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/host_files.h"
#include "platform/host_stdio.h"
#include "tools/common/tests/tool_test_fixture.h"
#include "tools/rzqtool/question_tool.h"
#include "tests/support/question_records.h"

// Runs the question tool in-process and compares the files it leaves and the text it prints. A
// test writes its input files, and for manual entry queues the answers in script, then calls
// run_rzqtool with a switch and looks at the exit code, rhymaze.dat, the lists and screen. The
// text in screen builds up over several runs until a test clears it. Records are 78 bytes and pass
// through one global buffer, so what an earlier record left behind can show up in a later one.
class QuestionTool : public tool_test {
protected:
    // The record buffer outlives a single test, so without this reset the bytes after short fields
    // would depend on which tests ran before.
    void SetUp() override {
        tool_test::SetUp();
        reset_question_tool();
    }
};

TEST_F(QuestionTool, RebuildSplitsEveryLineAsTheDoorReadsIt) {
    // The first two commas split a line and later ones stay in the second word. A line without
    // commas goes wholly into the second word, cut to 15 characters, which turns "no commas at all
    // in this line" into "no commas at al". Blanks and letter case are kept.
    struct {
        std::string line, clue, word1, word2;
    } cases[] = {
        {"Overweight feline,FAT,CAT", "Overweight feline", "FAT", "CAT"},
        {"no commas at all in this line", "", "", "no commas at al"},
        {"One,two,three,four", "One", "two", "three,four"},
        {" padded , A , B ", " padded ", " A ", " B "},
        {"only clue,", "only clue", "", ""},
        {std::string(50, 'c') + "," + std::string(20, 'w') + "," + std::string(20, 'v'),
         std::string(45, 'c'), std::string(15, 'w'), std::string(15, 'v')},
        {"lower case,kept,as is", "lower case", "kept", "as is"},
    };
    std::string list;
    for (auto& c : cases) list += c.line + "\r\n";
    // The 0x1A byte ends the list, so the well-formed line after it must add no record; both the
    // file size and the closing count of 7 would show it.
    write_file("rhymaze.txt", list + "\x1a" + "after the end mark,X,Y\r\n");

    EXPECT_EQ(run_rzqtool("/R"), 0);
    std::string dat = read_file("rhymaze.dat");
    ASSERT_EQ(dat.size(), std::size(cases) * 78);
    for (size_t i = 0; i < std::size(cases); i++) {
        SCOPED_TRACE("case " + std::to_string(i + 1) + ": " + cases[i].line);
        std::string got = dat.substr(i * 78, 78);
        // A field is a length byte followed by its text: the clue has 1 + 45 bytes from 0, and the
        // words 1 + 15 bytes each from 46 and 62, which ends at 78. The cast keeps a length above
        // 127 from turning negative.
        auto field = [&](int offset) { return got.substr(offset + 1, size_t(uint8_t(got[offset]))); };
        EXPECT_EQ(field(0), cases[i].clue);
        EXPECT_EQ(field(46), cases[i].word1);
        EXPECT_EQ(field(62), cases[i].word2);
    }
    EXPECT_NE(screen.find("Total records created      7"), std::string::npos) << screen;
}

// 100,000 lines: the closing count shows all of them, not a 16-bit wrap.
TEST_F(QuestionTool, RebuildCountsPastThirtyTwoThousand) {
    std::string list;
    // At 10 bytes a line the list is 1,000,000 bytes, more than the tool's 65,536-byte block. The
    // first block ends 6 bytes into a line, so lines cut by a block boundary have to be joined
    // again.
    for (int i = 0; i < 100000; i++) list += "clue,A,B\r\n";
    write_file("rhymaze.txt", list);
    EXPECT_EQ(run_rzqtool("/R"), 0);
    EXPECT_EQ(read_file("rhymaze.dat").size(), size_t(100000) * 78);
    EXPECT_NE(screen.find("Total records created 100000"), std::string::npos) << screen;
}

TEST_F(QuestionTool, RecordBufferKeepsBytesOfEarlierLongerValues) {
    write_file("rhymaze.txt", "Long clue here,LONGWORD,OTHERWORD\r\nAb,C,D\r\n");
    EXPECT_EQ(run_rzqtool("/r"), 0);
    std::string dat = read_file("rhymaze.dat");
    ASSERT_EQ(dat.size(), 156u);
    std::string expected = dat.substr(0, 78);  // the first record's bytes, then the second's fields
    // The literals are split because a hex escape takes in every hex digit after it: written as
    // one, the A and b would become part of the number.
    expected.replace(0, 3, "\x02" "Ab");
    expected.replace(46, 2, "\x01" "C");
    expected.replace(62, 2, "\x01" "D");
    EXPECT_EQ(dat.substr(78, 78), expected);
    // The new clue covers just the length byte and two letters, so the first clue's text from its
    // third letter on is still in the second record.
    EXPECT_EQ(expected.substr(3, 12), "ng clue here");
}

TEST_F(QuestionTool, DumpThenRebuildGivesBackTheSameQuestions) {
    std::string dat = question_bytes("Overweight feline", "FAT", "CAT") +
                      question_bytes("Spaced word ", "TWO WORDS ", "x") + question_bytes("", "", "");
    // The 30 extra bytes are less than a record, so the dump has to stop at 3 questions.
    write_file("rhymaze.dat", dat + std::string(30, 'z'));  // a torn last record is not a question
    EXPECT_EQ(run_rzqtool("/D"), 0);
    EXPECT_EQ(read_file("rhymaze.txt"), "Overweight feline,FAT,CAT\r\nSpaced word ,TWO WORDS ,x\r\n,,\r\n");
    EXPECT_NE(screen.find("Total questions :      3"), std::string::npos) << screen;

    std::string list = read_file("rhymaze.txt");
    // With the old file gone, the records checked next can only come from the rebuild.
    std::filesystem::remove("rhymaze.dat");
    EXPECT_EQ(run_rzqtool("/R"), 0);
    EXPECT_EQ(read_file("rhymaze.dat").size(), 3u * 78);
    // Only the first record is compared byte for byte. Later ones carry leftovers from the shared
    // buffer, such as "eline" of "Overweight feline" behind the 12 characters of "Spaced word ";
    // the second dump compares their fields instead.
    EXPECT_EQ(read_file("rhymaze.dat").substr(0, 78), dat.substr(0, 78));
    EXPECT_EQ(run_rzqtool("/D"), 0);
    EXPECT_EQ(read_file("rhymaze.txt"), list);
}

TEST_F(QuestionTool, MergeAppendsProposalsAndEmptiesTheList) {
    std::string old = question_bytes("Unhappy father", "SAD", "DAD");
    // The file is 82 bytes long, and 82 / 78 * 78 gives 78 as the place to append, so the first
    // new record overwrites "torn" and the records stay aligned.
    write_file("rhymaze.dat", old + "torn");
    write_file("newclue.txt", "LARGE HOG,BIG,PIG\r\nINSECT EMBRACE,BUG,HUG\r\n");

    EXPECT_EQ(run_rzqtool("/m"), 0);
    // Plain question_bytes fit both new records because no field of the second is shorter than the
    // same field of the first, so no old bytes remain visible.
    EXPECT_EQ(read_file("rhymaze.dat"),
              old + question_bytes("LARGE HOG", "BIG", "PIG") + question_bytes("INSECT EMBRACE", "BUG", "HUG"));
    EXPECT_EQ(read_file("newclue.txt"), "");
    EXPECT_NE(screen.find("Total new records created      2"), std::string::npos) << screen;

    screen.clear();
    // The emptied list still exists, so a second merge runs through and reports 0 rather than
    // ending silently as it does when there is no list.
    EXPECT_EQ(run_rzqtool("/M"), 0);
    EXPECT_EQ(read_file("rhymaze.dat").size(), 3u * 78);
    EXPECT_NE(screen.find("Total new records created      0"), std::string::npos) << screen;
}

// A caller's proposal goes into the question file with a stand-in for every @ or $ that would
// open a code when the door shows it (code page 437 alpha for @, S for $); the rest as typed.
TEST_F(QuestionTool, MergedProposalsOpenNoCodes) {
    write_file("rhymaze.dat", "");
    write_file("newclue.txt", "PAY $5 AT BOB@HOME,CASH,STASH\r\n"
                              "@X8F@CLS@@BEEP@ EVIL,@WAIT@@WAIT@,$NONSTOP$\r\n");
    EXPECT_EQ(run_rzqtool("/M"), 0);
    EXPECT_EQ(read_file("rhymaze.dat"),
              question_bytes("PAY $5 AT BOB@HOME", "CASH", "STASH") +
                  question_bytes("\xe0" "X8F\xe0" "CLS@\xe0" "BEEP@ EVIL", "\xe0" "WAIT@\xe0" "WAIT@", "SNONSTOP$"));
}

// A full disk cuts the merge's append after 5 or 10 bytes: rhymaze.dat stays as long as it
// was and the proposals stay in the list, so the next merge adds each of them once, whole.
TEST_F(QuestionTool, MergeCutShortByAFullDiskLeavesNoFragment) {
    const std::string old = question_bytes("Unhappy father", "SAD", "DAD");
    const std::string list = "LARGE HOG,BIG,PIG\r\nINSECT EMBRACE,BUG,HUG\r\n";
    for (int64_t cut_after : {5, 10}) {
        SCOPED_TRACE(cut_after);
        write_file("rhymaze.dat", old);
        write_file("newclue.txt", list);
        host_files_limit_writes(cut_after);
        EXPECT_NE(run_rzqtool("/M"), 0);
        host_files_clear_faults();
        EXPECT_EQ(read_file("rhymaze.dat"), old);
        EXPECT_EQ(read_file("newclue.txt"), list);
        reset_question_tool();  // a new run of the program: the record buffer starts empty
        EXPECT_EQ(run_rzqtool("/M"), 0);
        EXPECT_EQ(read_file("rhymaze.dat"),
                  old + question_bytes("LARGE HOG", "BIG", "PIG") + question_bytes("INSECT EMBRACE", "BUG", "HUG"));
    }
}

TEST_F(QuestionTool, MergeEmptiesTheListInPlaceForADoorThatHasItOpen) {
    write_file("rhymaze.dat", question_bytes("Unhappy father", "SAD", "DAD"));
    write_file("newclue.txt", "LARGE HOG,BIG,PIG\r\n");
    // A door on another node opened the list to append to it before the merge emptied it.
    std::FILE* door = std::fopen("newclue.txt", "ab");
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(run_rzqtool("/M"), 0);
    // The stream was opened for appending before the merge, so this line lands at the end of the
    // now empty file. Had the merge put a new file under the name instead, the proposal would have
    // gone into the old one and been lost.
    std::fputs("WET DOG,SOGGY,DOGGY\r\n", door);
    std::fclose(door);
    EXPECT_EQ(read_file("newclue.txt"), "WET DOG,SOGGY,DOGGY\r\n");
}

TEST_F(QuestionTool, MergeWithoutProposalsEndsSilently) {
    write_file("rhymaze.dat", question_bytes("Unhappy father", "SAD", "DAD"));
    EXPECT_EQ(run_rzqtool("/M"), 0);
    EXPECT_EQ(screen, "");
    EXPECT_EQ(read_file("rhymaze.dat").size(), 78u);
}

TEST_F(QuestionTool, FailuresStopWithAMessageAndKeepTheOldFile) {
    std::string old = question_bytes("Unhappy father", "SAD", "DAD");
    write_file("rhymaze.dat", old);

    // No list to rebuild from: rhymaze.dat is not touched.
    EXPECT_NE(run_rzqtool("/R"), 0);
    EXPECT_NE(screen.find("rhymaze.txt"), std::string::npos) << screen;
    EXPECT_EQ(read_file("rhymaze.dat"), old);

    // The new file cannot be written: the previous one stays whole.
    write_file("rhymaze.txt", "Large hog,BIG,PIG\r\n");
    // The first write is made to fail, which comes after the temporary file has been started; the
    // tool has to drop that file and leave rhymaze.dat alone.
    host_files_fail(host_call_write, 1, dos_access_denied, false);
    EXPECT_NE(run_rzqtool("/R"), 0);
    EXPECT_EQ(read_file("rhymaze.dat"), old);
    EXPECT_FALSE(std::filesystem::exists("rhymaze.dat.tmp"));

    // The list cannot be read to its end: the records made so far are not kept.
    host_files_clear_faults();
    // The first read delivers the whole short list and its record is written; the second, which
    // would have found the end of the file, fails. A read error must not pass for the end of the
    // list.
    host_files_fail(host_call_read, 2, dos_general_failure, false);
    EXPECT_NE(run_rzqtool("/R"), 0);
    EXPECT_NE(screen.find("cannot read rhymaze.txt"), std::string::npos) << screen;
    EXPECT_EQ(read_file("rhymaze.dat"), old);
    EXPECT_FALSE(std::filesystem::exists("rhymaze.dat.tmp"));

    // The new file cannot be renamed into place: the same.
    host_files_clear_faults();
    host_files_fail(host_call_rename, 1, dos_access_denied, false);
    EXPECT_NE(run_rzqtool("/R"), 0);
    EXPECT_EQ(read_file("rhymaze.dat"), old);

    // Merging needs rhymaze.dat; the proposals stay in NEWCLUE.TXT.
    host_files_clear_faults();
    std::filesystem::remove("rhymaze.dat");
    write_file("NEWCLUE.TXT", "LARGE HOG,BIG,PIG\r\n");
    // The place to append is looked up before any record is written, so a missing rhymaze.dat
    // stops the merge while the list is still full.
    EXPECT_NE(run_rzqtool("/M"), 0);
    EXPECT_EQ(read_file("NEWCLUE.TXT"), "LARGE HOG,BIG,PIG\r\n");
    EXPECT_NE(run_rzqtool("/D"), 0);
}

TEST_F(QuestionTool, ManualEntryStoresUpperCaseAndDropsRefusedEntries) {
    write_file("rhymaze.dat", "");
    // Answers are taken in the order clue, first word, second word, confirmation. Only N in either
    // case refuses an entry; an empty answer accepts it. The comma in the first clue becomes a
    // blank, which is why two blanks are expected after CHILLY.
    script = {"Chilly, damp fungus", "cold", "mold", "",  // confirmed with Enter
              "Dropped clue", "a", "b", "n",              // refused
              "Tardy partner", "late,", "mate", "y",      // comma in a word
              ""};                                        // blank clue ends the input
    EXPECT_EQ(run_rzqtool(""), 0);
    // "TARDY PARTNER" ends at byte 13, so bytes 14 to 19 still hold FUNGUS from the 19-character
    // clue before it. The refused entry leaves no trace, as it never reaches the buffer.
    EXPECT_EQ(read_file("rhymaze.dat"),
              question_bytes("CHILLY  DAMP FUNGUS", "COLD", "MOLD") +
                  question_bytes("TARDY PARTNER", "LATE ", "MATE").replace(14, 6, "FUNGUS"));
    // Output that is not a terminal holds the tool's texts alone: no ANSI, no echoed answers.
    const std::string cycle_start =
        "A blank response will terminate the input \n\nEnter the Clue \n";
    const std::string cycle_rest =
        "\nEnter the first word \n\nEnter the second word \nIs this correct?  (Y/n)  ";
    EXPECT_EQ(screen, cycle_start + cycle_rest + cycle_start + cycle_rest + cycle_start + cycle_rest + cycle_start +
                          "Done...........\n");
}

TEST_F(QuestionTool, ManualEntryEndsCleanlyAtTheEndOfInput) {
    write_file("rhymaze.dat", "");
    EXPECT_EQ(run_rzqtool(""), 0);  // no answer at all: like a blank clue
    EXPECT_NE(screen.find("Done..........."), std::string::npos);

    script = {"Half an entry", "word"};
    EXPECT_NE(run_rzqtool(""), 0);
    EXPECT_EQ(read_file("rhymaze.dat"), "");
    EXPECT_NE(screen.find("not saved"), std::string::npos) << screen;

    std::filesystem::remove("rhymaze.dat");
    screen.clear();
    EXPECT_EQ(run_rzqtool(""), 0);
    EXPECT_NE(screen.find("Rhymaze question file not found"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists("rhymaze.dat"));
}

// Only these start anything: a mistyped switch or --help must not open manual entry.
TEST_F(QuestionTool, KnowsItsSwitchesOnly) {
    for (std::string_view known : {"", "/D", "/r", "/M", "/m"}) EXPECT_TRUE(rzqtool_switch_known(known)) << known;
    for (std::string_view unknown : {"/X", "--help", "-h", "D", "/DR", "/?"})
        EXPECT_FALSE(rzqtool_switch_known(unknown)) << unknown;
}

TEST_F(QuestionTool, TerminalGetsColoursAndClears) {
    on_terminal = true;
    write_file("rhymaze.dat", "");
    script = {""};
    EXPECT_EQ(run_rzqtool(""), 0);
    EXPECT_NE(screen.find("\x1b[2J"), std::string::npos);
    // Console colour 14 is sent as bold plus yellow (1;33) and 15 as bold plus white (1;37); the
    // leading 0 resets earlier attributes first.
    EXPECT_NE(screen.find("\x1b[0;1;33mA blank response will terminate the input "), std::string::npos);
    EXPECT_NE(screen.find("\x1b[0;1;37mDone..........."), std::string::npos);
}
