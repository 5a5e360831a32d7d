// rzconfig driven through a scripted standard input in a temporary directory: the eleven
// lines written, the old values when editing, RZcnf.bak, and the file kept on failure.
#include <gtest/gtest.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/host_files.h"
#include "platform/host_stdio.h"
#include "tools/common/tests/tool_test_fixture.h"
#include "tools/rzconfig/config_maker.h"

using ConfigMaker = tool_test;

// "y" to go on, the file name, then one answer per question (ten questions; line 5 has none).
static std::deque<std::string> answers(const std::string& name, std::deque<std::string> per_question) {
    // Both go to the front, so the name is pushed first and "y" then lands ahead of it.
    per_question.push_front(name);
    per_question.push_front("y");
    return per_question;
}

static const std::string enter_everywhere_file =
    "\r\nMaplecrest Works\r\nJory\r\nTamberlin\r\n\r\nRZ.BLT\r\n5\r\n3\r\n3\r\nY\r\nY\r\n";

// With no old file there is nothing to back up and no OLD> line is shown; each value comes from
// the fallback column.
TEST_F(ConfigMaker, NewFileWithEnterEverywhereGetsTheDefaults) {
    script = answers("", {"", "", "", "", "", "", "", "", "", ""});
    EXPECT_EQ(run_rzconfig(), 0);
    EXPECT_EQ(read_file("RZ.CNF"), enter_everywhere_file);
    EXPECT_FALSE(std::filesystem::exists("RZcnf.bak"));
    // Output that is not a terminal holds the dialogue's texts alone: no ANSI, no echoed answers.
    EXPECT_EQ(screen,
              "This program will create a configuration file for Rhymaze\n"
              "\n"
              "Do you wish to continue? (y/N)  "
              "Enter name of configuration file  (Default = RZ.CNF\n"
              "Enter Driver type: Interrupt, Hardware or Bios\nNEW> "
              "Enter your BBS name\nNEW> "
              "Enter the Sysop's first name\nNEW> "
              "Enter the Sysop's last name\nNEW> "
              "Enter the path/name of the bulletin \nNEW> "
              "Enter the number of guesses for each game (Default: 5)\nNEW> "
              "How many chances to play each game (Default: 3)\nNEW> "
              "How many games can be played in a day? (default: 3) \nNEW> "
              "Do you want the Adopt-A-Door option?\nNEW> "
              "Do you want the player to leave a comment? (Y/n)\nNEW> "
              "\nConfiguration file created\n \n");
}

TEST_F(ConfigMaker, AnswersGetTheirTreatment) {
    script = answers("my.cnf", {"interrupt", "Night Owl BBS", "Ann", "Lee", "c:\\bbs\\winners.blt", "7", "0",
                                "0", "y", "no"});
    EXPECT_EQ(run_rzconfig(), 0);
    EXPECT_EQ(read_file("MY.CNF"),
              "interrupt\r\nNight Owl BBS\r\nAnn\r\nLee\r\n\r\nC:\\BBS\\WINNERS.BLT\r\n7\r\n0\r\n3\r\ny\r\nNO\r\n");
}

TEST_F(ConfigMaker, EditingOffersTheOldValuesAndKeepsABackup) {
    std::string previous_file =
        "Bios\r\nOld Board\r\nAnn\r\nLee\r\nreserved text\r\nBLT7\r\n\r\n0\r\n0\r\nn\r\nN\r\nextra line\r\n";
    write_file("RZ.CNF", previous_file);
    script = answers("rz.cnf", {"", "", "Bea", "", "", "", "", "", "", ""});
    // Only the third question gets an answer, so every other line shows what Enter does with an
    // old value.
    EXPECT_EQ(run_rzconfig(), 0);
    // Old values win over the defaults; line 5 becomes empty; an old 0 on line 9 becomes 3.
    EXPECT_EQ(read_file("RZ.CNF"), "Bios\r\nOld Board\r\nBea\r\nLee\r\n\r\nBLT7\r\n5\r\n0\r\n3\r\nn\r\nN\r\n");
    EXPECT_EQ(read_file("RZcnf.bak"), previous_file);
    // Typed answers aren't echoed here, so the next prompt follows NEW> directly on the same line.
    EXPECT_NE(screen.find("Enter your BBS name\nOLD> Old Board\nNEW> Enter the Sysop's first name\nOLD> Ann\n"),
              std::string::npos)
        << screen;
    EXPECT_NE(screen.find("Enter the Sysop's last name\nOLD> Lee\nNEW> Enter the path/name of the bulletin \nOLD> BLT7\n"),
              std::string::npos)
        << "the old line 5 is read past without a question\n"
        << screen;
}

// A file that exists but is empty counts as editing, so a backup is made, yet with no old values
// the result equals that of a new file.
TEST_F(ConfigMaker, AnEmptyOldFileIsEditedFromOneEmptyLine) {
    write_file("RZ.CNF", "");
    script = answers("", {"", "", "", "", "", "", "", "", "", ""});
    EXPECT_EQ(run_rzconfig(), 0);
    EXPECT_EQ(read_file("RZcnf.bak"), "\r\n");
    EXPECT_EQ(read_file("RZ.CNF"), enter_everywhere_file);
}

TEST_F(ConfigMaker, OnlyEmptyOrNStopsAtTheFirstQuestion) {
    struct {
        std::string answer;
        bool goes_on;
    } cases[] = {{"", false}, {"n", false}, {"N", false}, {"y", true}, {"no", true}, {"x", true}};
    for (auto& c : cases) {
        SCOPED_TRACE("answer '" + c.answer + "'");
        // Each case must start without the file, or the one written by an earlier case would make
        // a stopping answer look as if it went on.
        std::filesystem::remove("RZ.CNF");
        script = answers("", {"", "", "", "", "", "", "", "", "", ""});
        // Replaces the "y" that answers() put in front.
        script.front() = c.answer;
        EXPECT_EQ(run_rzconfig(), 0);
        EXPECT_EQ(std::filesystem::exists("RZ.CNF"), c.goes_on);
    }
}

// The directory of the configuration file has no influence on the backup, whose name is fixed and
// relative to the current directory.
TEST_F(ConfigMaker, ANameWithADirectoryIsWrittenThereAndTheBackupHere) {
    std::filesystem::create_directory("door");
    write_file("door/rz.cnf", "Bios\r\n");
    script = answers("door/rz.cnf", {"", "", "", "", "", "", "", "", "", ""});
    EXPECT_EQ(run_rzconfig(), 0);
    // Six bytes are the whole first line, four letters and CR LF; the lines after it hold defaults
    // and aren't of interest here.
    EXPECT_EQ(read_file("door/rz.cnf").substr(0, 6), "Bios\r\n");
    EXPECT_EQ(read_file("RZcnf.bak"), "Bios\r\n");
}

TEST_F(ConfigMaker, EndOfInputOrAFailedWriteLeavesTheOldFileWhole) {
    std::string previous_file = "Bios\r\nOld Board\r\n";
    write_file("RZ.CNF", previous_file);

    script = answers("", {"", "", ""});  // input ends after three questions
    EXPECT_NE(run_rzconfig(), 0);
    EXPECT_EQ(read_file("RZ.CNF"), previous_file);
    // The backup was already complete when the input ended, since it is made before the questions.
    EXPECT_EQ(read_file("RZcnf.bak"), previous_file);
    EXPECT_NE(screen.find("was not changed"), std::string::npos) << screen;

    // The backup is the first write, the new configuration the second.
    script = answers("", {"", "", "", "", "", "", "", "", "", ""});
    // Letting the first write pass gets the run beyond the backup, so the failure hits the final
    // replacement after all ten answers.
    host_files_fail(host_call_write, 2, dos_access_denied, false);
    EXPECT_NE(run_rzconfig(), 0);
    EXPECT_EQ(read_file("RZ.CNF"), previous_file);
    // The half-made new file must be removed as well, not only the old one kept.
    EXPECT_FALSE(std::filesystem::exists("RZ.CNF.tmp"));

    script.clear();
    EXPECT_NE(run_rzconfig(), 0);  // no answer at all
    EXPECT_EQ(read_file("RZ.CNF"), previous_file);
}

TEST_F(ConfigMaker, ADirectoryThatIsMissingFailsBeforeTheQuestions) {
    script = answers("nowhere/rz.cnf", {"", "", "", "", "", "", "", "", "", ""});
    EXPECT_NE(run_rzconfig(), 0);
    // The prompt's absence proves that the failure came from the check before the dialogue, not
    // from the final write.
    EXPECT_EQ(screen.find("Enter Driver type"), std::string::npos) << screen;
}

TEST_F(ConfigMaker, TerminalGetsColoursAndClears) {
    on_terminal = true;
    // One empty answer stops at the first question, which keeps the expected screen short.
    script = {""};
    EXPECT_EQ(run_rzconfig(), 0);
    // The low three bits of a PC colour order red and blue the other way round from ANSI: yellow
    // 14 is bright plus 6 and gives 33, light cyan 11 is bright plus 3 and gives 36. The closing
    // reset comes from the finish call.
    EXPECT_EQ(screen,
              "\x1b[2J\x1b[H\x1b[0;1;37mThis program will create a configuration file for Rhymaze\n"
              "\x1b[0;1;33m\n\x1b[0;1;36mDo you wish to continue? (y/N)  \x1b[0;1;37m\n\x1b[0m");
}
