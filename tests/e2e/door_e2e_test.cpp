// The real door on pseudo-terminals: a remote caller plays, quits, drops carrier, is
// refused by the daily limit; the files left behind are checked byte for byte.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>

#include "tests/e2e/door_site.h"
#include "tests/e2e/e2e_support.h"

namespace {

// Shared start for the tests below. A test adjusts site's fields first and then calls
// site.write(), which turns them into the files the door reads. A field changed after write() no
// longer reaches the door, so later adjustments are made to the files themselves.
class DoorRun : public DoorE2E {
protected:
    void SetUp() override {
        site.caller.port_speed = "38400";
        site.caller.connect_speed = "38400";
    }
    // Builds the image from site.caller instead of reading the disk, so it can still be called
    // after the door has rewritten the file. It matches what the door was given only while the
    // test leaves site.caller alone after write().
    std::vector<uint8_t> sys_before() { return pcboard_fixture::pcboard_sys_bytes(site.caller); }
};

TEST_F(DoorRun, RemoteCallerWinsAGameAndReturnsToTheBoard) {
    site.write();
    ASSERT_TRUE(site.start_remote(door));
    play_to_menu(door);
    // FAT is uncovered: only word 2 remains in the menu.
    ASSERT_TRUE(pty_wait_for(door, "Q)  >  "));
    // The menu prompt was already matched just above, so this answer names no prompt of its own.
    answer(door, "", "2");
    answer(door, "Enter your guess for Word 2  > ", "cat");
    ASSERT_TRUE(pty_wait_for(door, "That is correct!"));
    answer(door, kEnterText, "");
    ASSERT_TRUE(pty_wait_for(door, "Congratulation you have won!"));
    ASSERT_TRUE(pty_wait_for(door, "You now have 500 points."));
    answer(door, kEnterText, "");
    answer(door, "Would you like to play again ", "n");
    decline_closing_screens(door);
    // The files are read only after the door has ended, so that none of them is caught half
    // written.
    EXPECT_EQ(pty_wait_exit(door), 0);

    std::vector<player> players = read_players(site.work() + "/rz.usr");
    // No player file exists before the run, so both records come from the door: SYSOP first, then
    // the caller. The count is asserted because the lines below index players[1].
    ASSERT_EQ(players.size(), 2u);
    EXPECT_EQ(players[0].name, "SYSOP");
    EXPECT_EQ(players[1].name, "JOHN SMITH");
    EXPECT_EQ(players[1].points, 500);
    EXPECT_EQ(players[1].runs, 1);
    EXPECT_EQ(players[1].plays_today, 1);
    EXPECT_EQ(players[1].last_won, 1);
    EXPECT_EQ(players[1].date, today_mmddyy());

    std::string bulletin = read_file(site.work() + "/RZ.BLT");
    // The ten letters of the name and 14 blanks make 24 columns, 26 more blanks bring the line to
    // 50, and the score with its leading blanks takes nine, so CR LF follows column 59.
    EXPECT_NE(bulletin.find("JOHN SMITH" + std::string(14, ' ') + std::string(26, ' ') + "      500\r\n"),
              std::string::npos);
    EXPECT_TRUE(file_exists(site.work() + "/RZ.BLTg"));

    // A normal return leaves PCBOARD.SYS as read but for minutes left and the conference word.
    std::vector<uint8_t> before = sys_before(), after = site.dir.file("PCBOARD.SYS");
    // The loop indexes after by the length of before, so a shorter file has to stop the test here.
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); i++) {
        // Offsets count from zero, and each pair is the two bytes of one 16-bit value.
        if (i == 109 || i == 110 || i == 142 || i == 143) continue;
        EXPECT_EQ(after[i], before[i]) << "PCBOARD.SYS offset " << i;
    }
    // A normal return adds nothing to the caller log, whereas a dropped call does.
    EXPECT_EQ(site.caller_log(), "");
}

TEST_F(DoorRun, FiveWrongGuessesLoseTheGame) {
    site.write();
    ASSERT_TRUE(site.start_remote(door));
    play_to_menu(door);
    for (int i = 0; i < 5; i++) {
        // The count is checked before each guess and runs 5, 4, 3, 2, 1. The fifth wrong guess is
        // therefore made with one remaining, and the losing text follows it.
        ASSERT_TRUE(pty_wait_for(door, "You have " + std::to_string(5 - i) + " guesses remaining"));
        answer(door, "Q)  >  ", "2");
        answer(door, "Enter your guess for Word 2  > ", "zzz");
        ASSERT_TRUE(pty_wait_for(door, "Sorry that guess was incorrect"));
        answer(door, kEnterText, "");
    }
    ASSERT_TRUE(pty_wait_for(door, "Sorry you have used up all your chances"));
    answer(door, kEnterText, "");
    // Enter alone declines another game here, so the closing screens come next, just as they do
    // after an explicit n.
    answer(door, "Would you like to play again ", "");
    decline_closing_screens(door);
    EXPECT_EQ(pty_wait_exit(door), 0);
    std::vector<player> players = read_players(site.work() + "/rz.usr");
    ASSERT_EQ(players.size(), 2u);
    EXPECT_EQ(players[1].points, 0);
    EXPECT_EQ(players[1].last_won, 0);
}

TEST_F(DoorRun, CarrierLossInTheMiddleOfAGameSavesTheCallerAndLogsTheDrop) {
    site.write();
    ASSERT_TRUE(site.start_remote(door));
    answer(door, kEnterText, "");
    answer(door, "Do you need help?", "");
    ASSERT_TRUE(pty_wait_for(door, "Enter your first letter"));
    pty_hang_up(door);
    // A lost carrier is an orderly end for the door, so the exit code is still 0.
    EXPECT_EQ(pty_wait_exit(door, 20000), 0);

    std::vector<player> players = read_players(site.work() + "/rz.usr");
    ASSERT_EQ(players.size(), 2u);
    EXPECT_EQ(players[1].name, "JOHN SMITH");
    // The run counts although the caller never got as far as a guess.
    EXPECT_EQ(players[1].runs, 1);

    std::string log = site.caller_log();
    EXPECT_NE(log.find("Carrier Lost"), std::string::npos) << log;
    EXPECT_NE(log.find(" JOHN SMITH Off Abnormally"), std::string::npos) << log;
    EXPECT_NE(log.find(std::string(62, '*') + "\r\n"), std::string::npos) << log;
    // Every caller-log line is 62 characters and CR LF.
    for (size_t at = 0; at < log.size();) {
        size_t end = log.find("\r\n", at);
        // This has to stop the test: with end at npos, end + 2 would wrap round to 1 and the scan
        // would start over near the beginning. It also catches a last line that lacks its CR LF.
        ASSERT_NE(end, std::string::npos);
        EXPECT_EQ(end - at, 62u) << "line: " << log.substr(at, end - at);
        at = end + 2;
    }
    // A dropped call blanks the caller's part of PCBOARD.SYS.
    std::vector<uint8_t> sys = site.dir.file("PCBOARD.SYS");
    // Offset 127 is the last one read below, so the file needs at least 128 bytes.
    ASSERT_GE(sys.size(), 128u);
    // The range includes offsets 109 and 110, which a normal return is allowed to update; after a
    // drop they must be blank as well.
    for (size_t i = 9; i <= 127; i++) EXPECT_EQ(sys[i], ' ') << "offset " << i;
}

TEST_F(DoorRun, HangUpSignalEndsTheCallAsADroppedCall) {
    site.write();
    ASSERT_TRUE(site.start_remote(door));
    answer(door, kEnterText, "");
    ASSERT_TRUE(pty_wait_for(door, "Do you need help?"));
    // The pseudo-terminal stays open, so the signal alone has to end the door. The outcome must
    // match a lost carrier: exit code 0, the log entry and the saved caller.
    kill(door.pid, SIGTERM);
    EXPECT_EQ(pty_wait_exit(door, 20000), 0);
    EXPECT_NE(site.caller_log().find(" JOHN SMITH Off Abnormally"), std::string::npos) << site.caller_log();
    EXPECT_EQ(read_players(site.work() + "/rz.usr").size(), 2u);
}

TEST_F(DoorRun, TerminationSignalEndsALocalRunToo) {
    site.write();
    // The options are filled in by hand because start_remote() passes the pty as COM1 and sets the
    // console to none, while a local run needs the pty as its console.
    spawn_options o;
    o.program = std::string(RZ_BIN_DIR) + "/rzdoor";
    o.args = {"RZ.CNF", "C:\\PCB", "LOCAL"};
    o.env = {"LINTEL_DRIVE_C=" + site.root(), "TERM=vt100"};
    o.cwd = site.work();
    o.slave_as_stdio = false;
    o.slave_env_name = "LINTEL_CONSOLE";  // the test's pty is the sysop's screen
    ASSERT_TRUE(pty_spawn(door, o));
    ASSERT_TRUE(pty_wait_for(door, "Do you want ANSI Graphics ? (Y/n)"));
    kill(door.pid, SIGTERM);
    // The door ends within a few seconds, not at its next status-line redraw.
    auto started = std::chrono::steady_clock::now();
    // The ten-second limit is wider than the four seconds allowed below, so a door that ends late
    // fails on the measured time and not as one that never ended.
    EXPECT_EQ(pty_wait_exit(door, 10000), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));
}

TEST_F(DoorRun, LocalRunEndsWhenTheSysopsTerminalGoesAway) {
    site.write();
    spawn_options o;
    o.program = std::string(RZ_BIN_DIR) + "/rzdoor";
    o.args = {"RZ.CNF", "C:\\PCB", "LOCAL"};
    o.env = {"LINTEL_DRIVE_C=" + site.root(), "TERM=vt100"};
    o.cwd = site.work();
    o.slave_as_stdio = false;
    o.slave_env_name = "LINTEL_CONSOLE";
    ASSERT_TRUE(pty_spawn(door, o));
    ASSERT_TRUE(pty_wait_for(door, "Do you want ANSI Graphics ? (Y/n)"));
    // No signal is sent here: losing the terminal must be enough to end a local run.
    pty_hang_up(door);
    EXPECT_EQ(pty_wait_exit(door, 10000), 0);
}

TEST_F(DoorRun, CallerWithoutAnsiWhoDeclinesGoesBackWithoutTouchingThePlayerFile) {
    // With this mode the door asks the ANSI question first; callers with the default mode go
    // straight to the Enter prompt.
    site.caller.graphics_mode = 'N';
    site.write();
    ASSERT_TRUE(site.start_remote(door));
    answer(door, kAnsiQuestion, "n");
    answer(door, "Would you like to leave the Author or Sysop a comment? (y/N)", "n");
    ASSERT_TRUE(pty_wait_for(door, "Thank you for playing"));
    ASSERT_TRUE(pty_wait_for(door, "Returning you back to  "));
    EXPECT_EQ(pty_wait_exit(door), 0);
    // The caller left before play, so not even the SYSOP record may have been created.
    EXPECT_FALSE(file_exists(site.work() + "/rz.usr"));
}

TEST_F(DoorRun, CallerQuitsProposesAClueAndLeavesAComment) {
    site.write();
    ASSERT_TRUE(site.start_remote(door));
    play_to_menu(door);
    answer(door, "Q)  >  ", "q");
    answer(door, "Would you like to enter a clue and a pair of rhyming words? (y/N)", "y");
    // The comma in this clue is deliberate: newclue.txt separates its fields with commas, so one
    // kept inside the clue would split it in two.
    answer(door, "A blank response will return you to the Board", "Sleepy feline, at noon");
    answer(door, "What is the first word >  ", "nap");
    answer(door, "What is the second word >  ", "cat");
    ASSERT_TRUE(pty_wait_for(door, "Okay here is what you have entered !"));
    // Enter alone accepts the entry, as the capital Y in the prompt suggests.
    answer(door, "Is this correct ? (Y or n)  ", "");
    ASSERT_TRUE(pty_wait_for(door, "Thanks for the new question, at least you will get one correct"));
    answer(door, kEnterText, "");
    answer(door, "Do you want to see the list of winners? (Y/n)", "n");
    answer(door, "Would you like to leave the Author or Sysop a comment? (y/N)", "y");
    answer(door, "> ", "Great fun");
    // An empty line ends the comment and is not stored.
    answer(door, "> ", "");
    ASSERT_TRUE(pty_wait_for(door, "Thank you for your comment!"));
    answer(door, kEnterText, "");
    ASSERT_TRUE(pty_wait_for(door, "Thank you for playing"));
    EXPECT_EQ(pty_wait_exit(door), 0);

    // The text is stored in capitals and the clue's comma becomes a blank. With the blank that
    // already followed it, two blanks stand between FELINE and AT.
    EXPECT_EQ(read_file(site.work() + "/newclue.txt"), "SLEEPY FELINE  AT NOON,NAP,CAT\r\n");
    EXPECT_EQ(read_file(site.work() + "/comment.dat"),
              today_mmddyy() + std::string(25, '-') + "\r\nJOHN SMITH\r\nGreat fun\r\n" + std::string(30, '-') +
                  "\r\n");
}

TEST_F(DoorRun, FourthRunOfTheDayIsRefusedAndNotCounted) {
    site.write();
    // The caller's record carries today's date, so its plays count against the current day. It is
    // written after site.write() and before the door starts, so the door finds it as an existing
    // player file.
    std::string usr = player_bytes("SYSOP", 0, "", 0, 0, 0) +
                      player_bytes("JOHN SMITH", 3, today_mmddyy(), 3, 1500, 3);
    write_file(site.work() + "/rz.usr", usr);
    ASSERT_TRUE(site.start_remote(door));
    answer(door, kEnterText, "");
    ASSERT_TRUE(pty_wait_for(door, "Sorry you have exceeded the number of times a user may play this game per day"));
    ASSERT_TRUE(pty_wait_for(door, "This limit was set by your SYSOP"));
    answer(door, kEnterText, "");
    answer(door, "Do you want to see the list of winners? (Y/n)", "n");
    answer(door, "Would you like to leave the Author or Sysop a comment? (y/N)", "n");
    EXPECT_EQ(pty_wait_exit(door), 0);
    // Comparing the whole file shows that the refused run changed no counter, date or score in
    // either record.
    EXPECT_EQ(read_file(site.work() + "/rz.usr"), usr);
}

// The same short run on the BIOS method over COM1, and with the caller on stdin/stdout.
TEST_F(DoorRun, CallerOnTheBiosMethodAndOnStandardInputAndOutput) {
    for (bool on_stdio : {false, true}) {
        SCOPED_TRACE(on_stdio ? "stdio" : "BIOS method on COM1");
        // Each pass has its own installation, so the second cannot find the first one's player
        // file. The fixture's site is not used, which is why the speeds are set again here.
        door_site run;
        run.caller.port_speed = run.caller.connect_speed = "38400";
        // Entry 0 becomes the first line of RZ.CNF and replaces the default INTERRUPT.
        if (!on_stdio) run.config[0] = "BIOS";
        run.write();
        pty_process p;
        ASSERT_TRUE(on_stdio ? run.start_stdio(p) : run.start_remote(p));
        play_to_menu(p);
        answer(p, "Q)  >  ", "q");
        decline_closing_screens(p);
        EXPECT_EQ(pty_wait_exit(p), 0);
        EXPECT_EQ(read_players(run.work() + "/rz.usr").size(), 2u);
        pty_kill(p);
    }
}

TEST_F(DoorRun, CallerPagesThroughALongDisplayWithEnterNonStopAndNo) {
    site.config[9] = "Y";  // adoption display on: adopt.dat is shown with paging
    site.write();
    std::string adopt;
    for (int i = 1; i <= 200; i++) adopt += "Adopt line " + std::to_string(i) + "\r\n";
    write_file(site.work() + "/adopt.dat", adopt);
    // Page length 20 in the caller's USERS record.
    std::vector<uint8_t> users = site.dir.file("USERS");
    // USERS records are 400 bytes long and numbered from one, so record 3 would start at byte 800
    // and hold its page length at byte 910.
    users[size_t(site.caller.record_number - 1) * 400 + 110] = 20;
    // This must follow site.write(), which creates the USERS file being patched.
    pcboard_fixture::write_file(site.dir.pcb / "USERS", users);

    ASSERT_TRUE(site.start_remote(door));
    play_to_menu(door);
    answer(door, "Q)  >  ", "q");
    answer(door, "Would you like to enter a clue and a pair of rhyming words? (y/N)", "n");
    answer(door, "Do you want to see the list of winners? (Y/n)", "n");
    answer(door, "Would you like to leave the Author or Sysop a comment? (y/N)", "n");
    ASSERT_TRUE(pty_wait_for(door, "Adopt line 1\r\n"));
    answer(door, "More:", "");  // Enter: one more page
    ASSERT_TRUE(pty_wait_for(door, "Adopt line 30\r\n"));
    answer(door, "More:", "ns");  // non-stop through a later page boundary
    ASSERT_TRUE(pty_wait_for(door, "Adopt line 200\r\n"));
    // Marks the end of the output so far, because the earlier More prompts are still in door.seen
    // and would match the search below.
    size_t after_all = door.seen.size();
    answer(door, kEnterText, "");
    ASSERT_TRUE(pty_wait_for(door, "Thank you for playing"));
    EXPECT_EQ(door.seen.find("More:", after_all), std::string::npos);
    EXPECT_EQ(pty_wait_exit(door), 0);

    // A second run: No at the first More prompt stops the display.
    pty_process again;
    // The same installation is used again, so this is the caller's second run of the day, still
    // within the daily limit.
    ASSERT_TRUE(site.start_remote(again));
    play_to_menu(again);
    answer(again, "Q)  >  ", "q");
    answer(again, "Would you like to enter a clue and a pair of rhyming words? (y/N)", "n");
    answer(again, "Do you want to see the list of winners? (Y/n)", "n");
    answer(again, "Would you like to leave the Author or Sysop a comment? (y/N)", "n");
    answer(again, "More:", "n");
    answer(again, kEnterText, "");
    ASSERT_TRUE(pty_wait_for(again, "Thank you for playing"));
    EXPECT_EQ(again.seen.find("Adopt line 40\r\n"), std::string::npos);
    EXPECT_EQ(pty_wait_exit(again), 0);
    pty_kill(again);
}

TEST_F(DoorRun, SlowOneParameterShowsTheUsageAndEndsWithCode99) {
    site.write();
    // Passing a list replaces both default arguments, so the door gets the configuration name
    // without the PCBoard directory.
    ASSERT_TRUE(site.start_remote(door, {"RZ.CNF"}));
    // A fatal error waits 15 seconds for the sysop before it ends.
    EXPECT_EQ(pty_wait_exit(door, 30000), 99);
    EXPECT_NE(read_file(site.work() + "/$door.err").find("Error:  Invalid command parameters"), std::string::npos);
}

TEST_F(DoorRun, SlowCallerNotLoggedInEndsWithCode99AndAnErrorLogEntry) {
    site.caller.record_number = 0x2020;  // two blanks: PCBoard has nobody logged in
    site.write();
    ASSERT_TRUE(site.start_remote(door));
    EXPECT_EQ(pty_wait_exit(door, 30000), 99);
    std::string err = read_file(site.work() + "/$door.err");
    // U= shows the record number in decimal: 0x2020 is 32 * 256 + 32 = 8224.
    EXPECT_NE(err.find("Not Logged In or Invalid User Number in PCBOARD.SYS! U=8224"), std::string::npos) << err;
}

// A PCBoard file the door cannot open ends it with code 99 and the file's error code.
struct missing_file_case {
    const char* file;      // removed from C:\PCB before the run
    const char* message;   // what $door.err must hold
};

// Combines the door fixture with a parameter, so each case gets a fresh installation and loses
// exactly one file.
class MissingPcboardFile : public DoorRun, public ::testing::WithParamInterface<missing_file_case> {};

TEST_P(MissingPcboardFile, SlowEndsWithCode99AndTheCodeInTheErrorLog) {
    site.write();
    // The file can be removed only after write() has created it.
    std::filesystem::remove(site.dir.pcb / GetParam().file);
    ASSERT_TRUE(site.start_remote(door));
    EXPECT_EQ(pty_wait_exit(door, 30000), 99);
    std::string err = read_file(site.work() + "/$door.err");
    EXPECT_NE(err.find(GetParam().message), std::string::npos) << err;
}

// The messages name the DOS path the door was given, not the temporary directory that stands for
// drive C:.
INSTANTIATE_TEST_SUITE_P(DoorRun, MissingPcboardFile,
                         ::testing::Values(missing_file_case{"PCBOARD.DAT", "] Can't open: C:\\PCB\\PCBOARD.DAT"},
                                           missing_file_case{"PCBOARD.SYS", "] Can't open: C:\\PCB\\PCBOARD.SYS"},
                                           missing_file_case{"USERS", "] Can't open: C:\\PCB\\USERS"}),
                         [](const ::testing::TestParamInfo<missing_file_case>& info) {
                             std::string name = info.param.file;
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so the dot is dropped: PCBOARD.DAT becomes PCBOARDDAT.
                             name.erase(std::remove(name.begin(), name.end(), '.'), name.end());
                             return name;
                         });

}  // namespace
