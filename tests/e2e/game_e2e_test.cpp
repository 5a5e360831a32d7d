// The game as a remote caller sees it: the exact bytes of its screens, prompts and echoes
// on the line, and the player file, bulletins and contribution files left behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <filesystem>

#include "tests/e2e/door_site.h"
#include "tests/e2e/e2e_support.h"
#include "tests/support/text_count.h"

namespace {

std::string now_hhmm() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%02d:%02d", tm.tm_hour, tm.tm_min);
    return buf;
}

// Passes the closing screens with Enter at the two offers (their default, no) and no winners list.
void pass_closing_screens(pty_process& door) {
    answer(door, "Would you like to enter a clue and a pair of rhyming words? (y/N)", "");
    answer(door, "Do you want to see the list of winners? (Y/n)", "n");
    answer(door, "Would you like to leave the Author or Sysop a comment? (y/N)", "");
}

// A run that plays one game, quits it and declines every closing screen.
void quit_run(door_site& site, const std::string& clue_seen) {
    pty_process door;
    ASSERT_TRUE(site.start_remote(door));
    play_letters(door, "xyz");
    answer(door, "Q)  >  ", "q");
    pass_closing_screens(door);
    EXPECT_EQ(pty_wait_exit(door), 0);
    EXPECT_NE(door.seen.find(clue_seen), std::string::npos) << visible(door.seen);
    pty_kill(door);
}

// The clue screen of the letter phase, from its clear to the letter prompt's colour.
std::string clue_screen(const std::string& clue, const std::string& pair) {
    return kClear + centred(kGreen, "Rhymaze Version 1.9") + lines(2) + centred(kGreen, "Here is the Clue") + kCrLf +
           centred(kCyan, clue) + centred(kWhite, pair) + kCrLf +
           "You are allowed to pick three (3) letters and they will be displayed\r\n"
           "in each of the above words where they appear.\r\n";
}

// The game screen and the menu prompt up to the line editor's start.
std::string game_screen(const std::string& clue, const std::string& pair, int guesses, bool word1_open,
                        bool word2_open) {
    return kClear + kCrLf + centred(kGreen, "Version 1.9") + lines(3) + centred(kCyan, "Here is your Clue") + kCrLf +
           centred(kWhite, clue) + kCrLf + centred(kWhite, pair) + kCrLf +
           centred(kYellow, "You have " + std::to_string(guesses) + " guesses remaining") + kCrLf + kGreen +
           "Enter the number of the word you want to guess or " + kWhite + "Q" + kGreen + " to quit (" +
           (word1_open ? kRed + " 1" : "") + (word2_open ? kYellow + " 2" : "") + kCyan + " Q)  >  ";
}

std::string won_screen(int points) {
    return kClear + lines(2) + centred(kRed, "Congratulation you have won!") + kCrLf +
           centred(kCyan, "You now have " + std::to_string(points) + " points.") + kPause;
}

class GameRun : public DoorE2E {
protected:
    std::string work(const std::string& name) const { return site.work() + "/" + name; }
    size_t users_flag_at() const { return size_t(site.caller.record_number - 1) * 400 + 392; }
};

// A whole won game: every byte the caller receives, from the title screen to the hand-back.
TEST_F(GameRun, WonGameSendsExactlyTheScreensAndEchoes) {
    site.write();
    std::vector<uint8_t> users = site.dir.file("USERS");
    users[users_flag_at()] = 0xFF;
    pcboard_fixture::write_file(site.dir.pcb / "USERS", users);

    // The title file is sent as it stands: no macro or colour code in it is expanded, and a
    // line longer than 255 characters keeps its first 255.
    write_file(work("rz.scr"), "Welcome to $RED$ @X1F the maze\r\n" + std::string(300, '=') + "\r\nof rhymes\r\n");
    ASSERT_TRUE(site.start_remote(door));
    play_letters(door, "fat");
    answer(door, "Q)  >  ", "2");
    answer(door, "Enter your guess for Word 2  > ", "cat");
    answer(door, kEnterText, "");
    ASSERT_TRUE(pty_wait_for(door, "You now have 500 points."));
    answer(door, kEnterText, "");
    answer(door, "Would you like to play again ", "n");
    answer(door, "(y/N)", "n");
    answer(door, "(Y/n)", "n");
    answer(door, "(y/N)", "n");
    ASSERT_EQ(pty_wait_exit(door), 0);

    EXPECT_TRUE(matches_golden("won_game.txt", door.seen));

    // The door clears the bit with value 4 of USERS byte 392 and leaves the rest of it.
    EXPECT_EQ(site.dir.file("USERS")[users_flag_at()], 0xFB);
}

// A caller without ANSI graphics is asked first, with no colour sequence on the line; Enter
// or Y goes on with graphics forced on.
class AnsiAnswer : public GameRun, public ::testing::WithParamInterface<const char*> {};

TEST_P(AnsiAnswer, SlowQuestionIsPlainAndTheTitleComesInColour) {
    site.caller.graphics_mode = 'N';
    site.write();
    ASSERT_TRUE(site.start_remote(door));
    answer(door, kAnsiQuestion, GetParam());
    answer(door, kEnterText, "");
    ASSERT_TRUE(pty_wait_for(door, "Do you need help?  (y/N) "));
    EXPECT_TRUE(matches_golden(std::string("ansi_question_") + (*GetParam() ? "yes" : "enter") + ".txt",
                               bytes_through(door.seen, 0, "Do you need help?  (y/N) ")));
    pty_hang_up(door);
    EXPECT_EQ(pty_wait_exit(door, 20000), 0);
}

INSTANTIATE_TEST_SUITE_P(GameRun, AnsiAnswer, ::testing::Values("", "Y"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(*info.param ? "Yes" : "Enter");
                         });

// Declining ANSI: the closing screens in plain text, and a long BBS name cut only where centred.
TEST_F(GameRun, DecliningAnsiShowsThePlainClosingScreensAndLeavesThePlayerFileAlone) {
    site.caller.graphics_mode = 'N';
    const std::string long_name(70, 'M');
    site.config[1] = long_name;
    site.write();
    ASSERT_TRUE(site.start_remote(door));
    const std::string question = kAnsiQuestion;
    answer(door, question, "N");
    answer(door, "Would you like to leave the Author or Sysop a comment? (y/N)", "");
    ASSERT_EQ(pty_wait_exit(door), 0);
    size_t at = door.seen.find(question);
    ASSERT_NE(at, std::string::npos);
    EXPECT_TRUE(matches_golden("declined_ansi_closing.txt", door.seen.substr(at + question.size())));
    EXPECT_FALSE(file_exists(work("rz.usr")));
}

// The daily limit across real runs: a record dated yesterday starts a new day, three runs
// are played, the fourth is refused and changes nothing.
TEST_F(GameRun, FourthRunOfTheDayIsRefusedAfterANewDayStarted) {
    site.write();
    const std::string sysop = player_bytes("SYSOP", 0, "", 0, 0, 0);
    write_file(work("rz.usr"), sysop + player_bytes("JOHN SMITH", 5, today_mmddyy(1), 3, 700, 1));
    for (int run = 1; run <= 3; run++) {
        // Last won question 1: the caller is on question 2 until it is won.
        quit_run(site, centred(kCyan, "DAMP CANINE"));
        if (HasFailure()) return;
        std::vector<player> players = read_players(work("rz.usr"));
        ASSERT_EQ(players.size(), 2u);
        EXPECT_EQ(players[1].plays_today, run) << "after run " << run;
        EXPECT_EQ(players[1].runs, 5 + run);
        EXPECT_EQ(players[1].date, today_mmddyy());
        EXPECT_EQ(players[1].points, 700);
        EXPECT_EQ(players[1].last_won, 1);
    }
    const std::string after_three = read_file(work("rz.usr"));

    ASSERT_TRUE(site.start_remote(door));
    answer(door, kEnterText, "");
    ASSERT_TRUE(pty_wait_for(door, "Please try again tomorrow "));
    answer(door, kEnterText, "");
    answer(door, "Do you want to see the list of winners? (Y/n)  ", "n");
    answer(door, "Would you like to leave the Author or Sysop a comment? (y/N)", "");
    ASSERT_EQ(pty_wait_exit(door), 0);
    size_t at = door.seen.find(kClear + "\x1b[10;0f");
    ASSERT_NE(at, std::string::npos);
    EXPECT_TRUE(matches_golden("daily_limit_refusal.txt",
                               bytes_through(door.seen, at, "Do you want to see the list of winners? (Y/n)  ")));
    EXPECT_EQ(door.seen.find("Do you need help?"), std::string::npos);
    EXPECT_EQ(read_file(work("rz.usr")), after_three);
}

// Two wins in one run: the first by the three letters alone, the second by a guess; the
// menu ignores other keys and the guess input stops at the word's length.
TEST_F(GameRun, TwoWinsInOneRunStoreTheSecondQuestionAnd1000Points) {
    ASSERT_EQ(site.config[7], "3");  // three games per run
    site.questions = {{"Unhappy father", "SAD", "DAD"},
                      {"Overweight feline", "FAT", "CAT"},
                      {"Quick sketch of a reptile", "LIZARD", "BLIZZARD"}};
    site.write();
    ASSERT_TRUE(site.start_remote(door));
    play_letters(door, "sad");
    // Both words uncovered: straight from the summary to the congratulation, no menu.
    expect_sent(door, kGreen + typed("") + "\r\x1b[K" + kDefault + kClear + lines(2) +
                          centred(kRed, "Congratulation you have won!") + kCrLf +
                          centred(kCyan, "You now have 500 points.") + kCrLf + kYellow);
    answer(door, kEnterText, "");
    answer(door, "Would you like to play again ", "y");
    ASSERT_TRUE(pty_wait_for(door, kWhite + "JOHN" + kCyan + " (y/N) " + typed("y")));
    size_t second_game = door.mark;
    pick_letters(door, "fat");
    const std::string pair = "FAT" + std::string(15, ' ') + "*AT";
    std::string menu = game_screen("OVERWEIGHT FELINE", pair, 5, false, true);
    answer(door, menu, "x");   // not a choice: the screen again, no guess used
    answer(door, menu, "1");   // word 1 is solved: the screen again
    answer(door, menu, "");    // Enter alone: the screen again
    answer(door, menu, "2");
    // A fourth letter is refused with a bell; a lower-case guess counts.
    answer(door, "Enter your guess for Word 2  > ", "cats");
    expect_sent(door, kDefault + kDefault + "c" + kDefault + "a" + kDefault + "t" + kDefault + "\a\x18\b \b" +
                          kDefault + kCrLf + centred(kMagenta, "That is correct!"));
    answer(door, kEnterText, "");
    expect_sent(door, won_screen(1000).substr(0, 60));
    ASSERT_TRUE(pty_wait_for(door, "You now have 1000 points."));
    answer(door, kEnterText, "");
    // The third and last game of the run: the last record is skipped, question 1 follows.
    answer(door, "Would you like to play again ", "y");
    expect_sent(door, clue_screen("UNHAPPY FATHER", "***" + std::string(15, ' ') + "***"));
    pick_letters(door, "xyz");
    answer(door, "Q)  >  ", "q");
    pass_closing_screens(door);
    ASSERT_EQ(pty_wait_exit(door), 0);
    EXPECT_GT(door.seen.find("Enter the number of the word"), second_game) << "a menu in the first game";

    // First run ever: SYSOP is record 0, the caller record 1.
    std::vector<player> players = read_players(work("rz.usr"));
    ASSERT_EQ(players.size(), 2u);
    EXPECT_EQ(read_file(work("rz.usr")).size(), 104u);
    EXPECT_EQ(players[0].name, "SYSOP");
    EXPECT_EQ(players[0].date, "");
    EXPECT_EQ(players[0].points, 0);
    EXPECT_EQ(players[1].name, "JOHN SMITH");
    EXPECT_EQ(players[1].points, 1000);
    EXPECT_EQ(players[1].last_won, 2);
    EXPECT_EQ(players[1].runs, 1);
    EXPECT_EQ(players[1].plays_today, 1);
    EXPECT_EQ(players[1].reserved, 0);
    EXPECT_EQ(players[1].date, today_mmddyy());
}

// Both bulletin files byte for byte after a run with several callers, shown to the caller.
TEST_F(GameRun, BulletinFilesListEveryCallerBestFirst) {
    site.config[7] = "1";  // one game per run: no play-again question
    site.write();
    write_file(work("rz.usr"), player_bytes("SYSOP", 0, "", 0, 0, 0) +
                                   player_bytes("ALICE JONES", 4, "01-02-90", 1, 1500, 3) +
                                   player_bytes("BOB BROWN", 1, "01-02-90", 1, -200, 0) +
                                   player_bytes("JOHN SMITH", 2, "01-02-90", 1, 1000, 0) +
                                   player_bytes("CAROL WHITE", 2, "01-02-90", 1, 1500, 2) +
                                   player_bytes("DAVE", 1, "01-02-90", 1, 0, 0) +
                                   player_bytes("ABCDEFGHIJKLMNOPQRSTUVWX", 1, "01-02-90", 1, 10, 0) +
                                   player_bytes("EVE", 9, "01-02-90", 1, 2000000000, 0));
    ASSERT_TRUE(site.start_remote(door));
    std::string before = now_hhmm();
    play_letters(door, "fat");
    answer(door, "Q)  >  ", "2");
    answer(door, "Enter your guess for Word 2  > ", "cat");
    answer(door, kEnterText, "");
    ASSERT_TRUE(pty_wait_for(door, "You now have 1500 points."));
    answer(door, kEnterText, "");
    // Straight to the closing screens.
    answer(door, "Would you like to enter a clue and a pair of rhyming words? (y/N)  ", "");
    answer(door, "Do you want to see the list of winners? (Y/n)  ", "");
    // The caller is shown the colour bulletin.
    expect_sent(door, kGreen + "CAROL WHITE" + std::string(13 + 26, ' ') + "     1500\r\n");
    answer(door, kEnterText, "");
    answer(door, "Would you like to leave the Author or Sysop a comment? (y/N)", "");
    ASSERT_EQ(pty_wait_exit(door), 0);
    EXPECT_EQ(door.seen.find("Would you like to play again"), std::string::npos);
    std::string after = now_hhmm();

    std::string plain = read_file(work("RZ.BLT")), colour = read_file(work("RZ.BLTg"));
    // The time is the moment the file was written: take it from the file once it is one of
    // the two minutes around the run.
    size_t time_at = plain.find("Time: ");
    ASSERT_NE(time_at, std::string::npos) << visible(plain);
    std::string written = plain.substr(time_at + 6, 5);
    ASSERT_TRUE(written == before || written == after) << written;

    const std::string shade(72, '\xB0'), two(2, '\xB0');
    struct entry {
        std::string name;
        const char* points;
    };
    const std::vector<entry> order = {{"EVE", "2000000000"},         {"ALICE JONES", "     1500"},
                                      {"JOHN SMITH", "     1500"},  {"CAROL WHITE", "     1500"},
                                      {"ABCDEFGHIJKLMNOPQRSTUVWX", "       10"},
                                      {"SYSOP", "        0"},       {"DAVE", "        0"},
                                      {"BOB BROWN", "     -200"}};
    std::string date_line = "Date: " + today_mmddyy() + std::string(47, ' ') + "Time: " + written + kCrLf;
    std::string want_plain = "\x1b[40m\x1b[2J\x1b[0m\r\n" + date_line + shade + kCrLf + two + std::string(29, ' ') +
                             "Rhymaze" + std::string(32, ' ') + two + kCrLf + shade + kCrLf + "     User Name" +
                             std::string(40, ' ') + "Points  \r\n";
    std::string want_colour = "\x1b[40m\x1b[2J\x1b[0m\r\n" + kYellow + date_line + kMagenta + shade + kCrLf +
                              kMagenta + two + std::string(28, ' ') + kCyan + "Rhymaze " + kMagenta +
                              std::string(32, ' ') + two + kCrLf + kMagenta + shade + kCrLf + kWhite +
                              "     User Name" + std::string(40, ' ') + "Points   \r\n";
    for (const entry& e : order) {
        std::string line = e.name + std::string(24 - e.name.size(), ' ') + std::string(26, ' ') + e.points + kCrLf;
        want_plain += line;
        want_colour += kGreen + line;
    }
    EXPECT_TRUE(same_bytes(want_plain, plain));
    EXPECT_TRUE(same_bytes(want_colour, colour));
}

// Missing title and help files; declining to play after the help writes a bulletin with
// nobody's points to the default path and leaves the caller's record unsaved.
TEST_F(GameRun, MissingTitleAndHelpFilesWaitForAKey) {
    site.config[5] = "";  // no bulletin path: blt99
    site.write();
    std::filesystem::remove(work("rz.scr"));
    std::filesystem::remove(work("rz.hlp"));
    ASSERT_TRUE(site.start_remote(door));
    ASSERT_TRUE(pty_wait_for(door, "RZ.SCR   Not found\r\n"));
    pty_drain(door, 300);
    EXPECT_EQ(door.seen.find("Version 1.9"), std::string::npos) << "the door did not wait for a key";
    pty_send(door, "x");  // any key; it is thrown away
    expect_sent(door, centred(kCyan, "Version 1.9") + kCrLf + kYellow + "Press (Enter) to continue: ");
    pty_send(door, "\r");
    answer(door, "Do you need help?  (y/N) ", "y");
    expect_sent(door, typed("y") + kClear + "RZ.HLP   Not found\r\n");
    pty_send(door, "\r");  // the key for the missing file
    answer(door, kEnterText, "");
    expect_sent(door, kClear + "\x1b[10;1f" + kYellow + "Do you want to play (Y/n)  ");
    pty_send(door, "n\r");
    answer(door, "Do you want to see the list of winners? (Y/n)  ", "n");
    answer(door, "Would you like to leave the Author or Sysop a comment? (y/N)", "");
    ASSERT_EQ(pty_wait_exit(door), 0);
    EXPECT_EQ(door.seen.find("x"), std::string::npos) << "the thrown-away key was echoed";
    EXPECT_EQ(door.seen.find("Enter your first letter"), std::string::npos);

    std::vector<player> players = read_players(work("rz.usr"));
    ASSERT_EQ(players.size(), 2u);
    EXPECT_EQ(players[1].name, "JOHN SMITH");
    EXPECT_EQ(players[1].runs, 0);
    EXPECT_EQ(players[1].plays_today, 0);

    std::string plain = read_file(work("blt99")), colour = read_file(work("blt99g"));
    std::string zero = std::string(26, ' ') + "        0\r\n";
    EXPECT_NE(plain.find("SYSOP" + std::string(19, ' ') + zero + "JOHN SMITH" + std::string(14, ' ') + zero +
                         "Sorry no winners yet!\r\n"),
              std::string::npos)
        << visible(plain);
    EXPECT_EQ(plain.substr(plain.size() - 23), "Sorry no winners yet!\r\n");
    EXPECT_EQ(colour.substr(colour.size() - 23 - kWhite.size()), kWhite + "Sorry no winners yet!\r\n");
}

// A new clue: N at the confirmation starts the dialogue again; the saved line is upper
// case, cut to 40, with blanks for commas, appended to what the file held.
TEST_F(GameRun, NewClueIsConfirmedAndAppendedWithoutCommas) {
    site.write();
    write_file(work("newclue.txt"), "OLD CLUE,OLD,GOLD\r\n");
    ASSERT_TRUE(site.start_remote(door));
    play_letters(door, "xyz");
    answer(door, "Q)  >  ", "q");
    const std::string offer = "Would you like to enter a clue and a pair of rhyming words? (y/N)  ";
    answer(door, offer, "y");
    // Nothing is sent between the answer and the clue prompt: the clear is for the sysop only.
    expect_sent(door, typed("y") + kCyan + "Enter the clue \r\n" + kWhite +
                          "A blank response will return you to the Board\r\n\r\n" + kDefault);
    pty_send(door, "A wrong clue\r");
    answer(door, "What is the first word >  ", "one");
    answer(door, "What is the second word >  ", "two");
    answer(door, "Is this correct ? (Y or n)  ", "n");
    expect_sent(door, typed("n") + kClear + lines(3) + kWhite + offer);
    pty_send(door, "y\r");
    const std::string clue = "a clue, with commas; typed well past forty characters!";
    ASSERT_EQ(clue.size(), 54u);
    answer(door, "A blank response will return you to the Board", clue);
    answer(door, "What is the first word >  ", "Na,p");
    answer(door, "What is the second word >  ", "c,at");
    const std::string upper40 = "A CLUE, WITH COMMAS; TYPED WELL PAST FOR";
    expect_sent(door, typed("c,at") + lines(3) + kCyan + "Okay here is what you have entered !\r\n\r\n" + kGreen +
                          "Clue:    " + kWhite + upper40 + kCrLf + kGreen + "Word 1:  " + kWhite + "NA,P\r\n" +
                          kGreen + "Word 2:  " + kWhite + "C,AT\r\n\r\n" + kRed + "Is this correct ? (Y or n)  ");
    pty_send(door, "x\r");  // any answer but N saves
    expect_sent(door, typed("x") + kCrLf + kGreen +
                          "Thanks for the new question, at least you will get one correct\r\n" + kPausePrompt);
    pty_send(door, "\r");
    answer(door, "Do you want to see the list of winners? (Y/n)", "n");
    answer(door, "Would you like to leave the Author or Sysop a comment? (y/N)", "");
    ASSERT_EQ(pty_wait_exit(door), 0);
    EXPECT_EQ(read_file(work("newclue.txt")),
              "OLD CLUE,OLD,GOLD\r\nA CLUE  WITH COMMAS; TYPED WELL PAST FOR,NA P,C AT\r\n");
}

// A proposal that spells codes, merged by the real rzqtool, reaches the next caller as text:
// every @ or $ that would open a code has its stand-in, and the caller's screen gets no bell,
// blink, form feed or pause from it.
TEST_F(GameRun, HostileProposalMergedByRzqtoolReachesTheNextCallerAsText) {
    site.questions.clear();
    site.write();
    write_file(work("newclue.txt"), "@X8F@CLS@@BEEP@ EVIL,@WAIT@@WAIT@,$NONSTOP$\r\n");
    pty_process tool;
    spawn_options o;
    o.program = std::string(RZ_BIN_DIR) + "/rzqtool";
    o.args = {"/M"};
    o.cwd = site.work();
    o.slave_as_stdio = true;
    ASSERT_TRUE(pty_spawn(tool, o));
    ASSERT_EQ(pty_wait_exit(tool), 0) << visible(tool.seen);
    pty_kill(tool);

    const std::string clue = "\xe0" "X8F\xe0" "CLS@\xe0" "BEEP@ EVIL";
    ASSERT_TRUE(site.start_remote(door));
    play_letters(door, "xyz");
    answer(door, "Q)  >  ", "q");
    pass_closing_screens(door);
    ASSERT_EQ(pty_wait_exit(door), 0);
    EXPECT_NE(door.seen.find(centred(kCyan, clue)), std::string::npos) << visible(door.seen);
    EXPECT_EQ(door.seen.find('\a'), std::string::npos);
    EXPECT_EQ(door.seen.find('\f'), std::string::npos);
    EXPECT_EQ(door.seen.find(";5"), std::string::npos);
    EXPECT_EQ(count_of(door.seen, "Press (Enter)"), 2u);  // the title's and the letters' only
}

// A comment appended to an older one; a line longer than 60 keeps its first 60.
TEST_F(GameRun, CommentIsAppendedBlockByBlock) {
    site.write();
    const std::string older = "01-02-90-------------------------\r\nDAVE\r\nHello\r\n" + std::string(30, '-') + "\r\n";
    write_file(work("comment.dat"), older);
    ASSERT_TRUE(site.start_remote(door));
    play_letters(door, "xyz");
    answer(door, "Q)  >  ", "q");
    answer(door, "Would you like to enter a clue and a pair of rhyming words? (y/N)", "");
    answer(door, "Do you want to see the list of winners? (Y/n)", "n");
    answer(door, "Would you like to leave the Author or Sysop a comment? (y/N)", "y");
    expect_sent(door, typed("y") + kCrLf + kWhite + "A blank line will terminate your input and save your comment\r\n" +
                          kCyan + "> " + kDefault);
    pty_send(door, "Nice door\r");
    const std::string long_line(64, 'w');
    answer(door, kCyan + "> ", long_line);
    answer(door, kCyan + "> ", "");
    expect_sent(door, kCrLf + kYellow + "Thank you for your comment!\r\n" + kPausePrompt);
    pty_send(door, "\r");
    ASSERT_TRUE(pty_wait_for(door, "Thank you for playing"));
    ASSERT_EQ(pty_wait_exit(door), 0);
    EXPECT_EQ(read_file(work("comment.dat")), older + today_mmddyy() + std::string(25, '-') +
                                                  "\r\nJOHN SMITH\r\nNice door\r\n" + std::string(60, 'w') + "\r\n" +
                                                  std::string(30, '-') + "\r\n");
}

// The adoption display: on for a lower-case y, shown after the comment offer, then a pause.
TEST_F(GameRun, AdoptionDisplayIsShownBeforeTheThankYouScreen) {
    site.config[9] = "y";
    site.config[10] = "N";  // no comment offer
    site.write();
    write_file(work("adopt.dat"), "Adopt this door today\r\nAsk your sysop\r\n");
    ASSERT_TRUE(site.start_remote(door));
    play_letters(door, "xyz");
    answer(door, "Q)  >  ", "q");
    answer(door, "Would you like to enter a clue and a pair of rhyming words? (y/N)", "");
    answer(door, "Do you want to see the list of winners? (Y/n)  ", "n");
    // What the display puts around the file's lines (colours) is the display's own business.
    expect_sent(door, typed("n") + kClear);
    expect_sent(door, "Adopt this door today\r\nAsk your sysop\r\n");
    expect_sent(door, kPausePrompt);
    pty_send(door, "\r");
    expect_sent(door, kClear + centred(kRed, "Thank you for playing"));
    ASSERT_EQ(pty_wait_exit(door), 0);
    EXPECT_EQ(door.seen.find("leave the Author"), std::string::npos);
}

// A dropped carrier in the second game saves the record with the first game's points.
TEST_F(GameRun, SlowCarrierDropInTheSecondGameKeepsThePointsWonSoFar) {
    site.write();
    write_file(work("rz.usr"),
               player_bytes("SYSOP", 0, "", 0, 0, 0) + player_bytes("JOHN SMITH", 4, today_mmddyy(1), 2, 1000, 0));
    ASSERT_TRUE(site.start_remote(door));
    play_letters(door, "fat");
    answer(door, "Q)  >  ", "2");
    answer(door, "Enter your guess for Word 2  > ", "cat");
    answer(door, kEnterText, "");
    ASSERT_TRUE(pty_wait_for(door, "You now have 1500 points."));
    answer(door, kEnterText, "");
    answer(door, "Would you like to play again ", "Y");
    ASSERT_TRUE(pty_wait_for(door, "DAMP CANINE"));
    ASSERT_TRUE(pty_wait_for(door, "Enter your first letter   " + kDefault));
    pty_hang_up(door);
    EXPECT_EQ(pty_wait_exit(door, 20000), 0);
    std::vector<player> players = read_players(work("rz.usr"));
    ASSERT_EQ(players.size(), 2u);
    EXPECT_EQ(players[1].points, 1500);
    EXPECT_EQ(players[1].runs, 5);
    EXPECT_EQ(players[1].plays_today, 1);
    EXPECT_EQ(players[1].last_won, 1);
    EXPECT_EQ(players[1].date, today_mmddyy());
    EXPECT_FALSE(file_exists(work("RZ.BLT")));
}

// The call ending inside a closing dialogue closes the door; nothing made of the carrier-lost
// code reaches the files.
struct drop_case {
    const char* name;
    const char* offer;        // the closing question answered with y
    const char* drop_at;      // the prompt at which the caller hangs up
    const char* file;         // what must not hold a 227
};

class DropInDialogue : public GameRun, public ::testing::WithParamInterface<drop_case> {};

TEST_P(DropInDialogue, SlowClosesTheDoorWithoutWritingTheLostCode) {
    site.write();
    ASSERT_TRUE(site.start_remote(door));
    play_letters(door, "xyz");
    answer(door, "Q)  >  ", "q");
    const drop_case& c = GetParam();
    if (std::string(c.offer).find("comment") != std::string::npos) {
        answer(door, "Would you like to enter a clue and a pair of rhyming words? (y/N)", "");
        answer(door, "Do you want to see the list of winners? (Y/n)", "n");
        answer(door, c.offer, "y");
        answer(door, "> ", "typed before the drop");
    } else {
        answer(door, c.offer, "y");
        answer(door, "A blank response will return you to the Board", "A clue");
    }
    ASSERT_TRUE(pty_wait_for(door, c.drop_at));
    pty_hang_up(door);
    EXPECT_EQ(pty_wait_exit(door, 20000), 0);
    EXPECT_EQ(read_file(work(c.file)).find('\xE3'), std::string::npos);
    std::vector<player> players = read_players(work("rz.usr"));
    ASSERT_EQ(players.size(), 2u);
    EXPECT_EQ(players[1].runs, 1);
}

INSTANTIATE_TEST_SUITE_P(
    GameRun, DropInDialogue,
    ::testing::Values(drop_case{"NewClue", "Would you like to enter a clue and a pair of rhyming words? (y/N)",
                                "What is the first word >  ", "newclue.txt"},
                      drop_case{"Comment", "Would you like to leave the Author or Sysop a comment? (y/N)", "> ",
                                "comment.dat"}),
    [](const ::testing::TestParamInfo<drop_case>& info) { return std::string(info.param.name); });

// A LOCAL run at the sysop's console: the caller is SYSOP and plays on record 0.
TEST_F(GameRun, LocalRunPlaysOnTheSysopRecord) {
    site.write();
    spawn_options o;
    o.program = std::string(RZ_BIN_DIR) + "/rzdoor";
    o.args = {"RZ.CNF", "C:\\PCB", "LOCAL"};
    o.env = {"LINTEL_DRIVE_C=" + site.root(), "TERM=vt100"};
    o.cwd = site.work();
    o.slave_as_stdio = false;
    o.slave_env_name = "LINTEL_CONSOLE";
    ASSERT_TRUE(pty_spawn(door, o));
    answer(door, "Do you want ANSI Graphics ? (Y/n)", "");
    answer(door, "continue:", "");
    answer(door, "Do you need help?", "");
    answer(door, "first letter", "f");
    answer(door, "second letter", "a");
    answer(door, "third letter", "t");
    answer(door, "continue:", "");
    answer(door, "Q)", "q");
    answer(door, "rhyming words?", "");
    answer(door, "list of winners?", "n");
    answer(door, "comment?", "");
    ASSERT_EQ(pty_wait_exit(door), 0);
    std::vector<player> players = read_players(work("rz.usr"));
    ASSERT_EQ(players.size(), 1u);
    EXPECT_EQ(players[0].name, "SYSOP");
    EXPECT_EQ(players[0].runs, 1);
    EXPECT_EQ(players[0].plays_today, 1);
    EXPECT_EQ(players[0].date, today_mmddyy());
}

// One guess per game: the wrong guess and the lost game's lines, then Enter alone at the
// play-again question ends the run.
TEST_F(GameRun, OneWrongGuessLosesAGameOfOneChance) {
    site.config[6] = "1";
    site.write();
    ASSERT_TRUE(site.start_remote(door));
    play_letters(door, "xyz");
    answer(door, "Q)  >  ", "1");
    answer(door, "Enter your guess for Word 1  > ", "dog");
    expect_sent(door, typed("dog") + kCrLf + kMagenta + "Sorry that guess was incorrect\r\n" + kPausePrompt);
    pty_send(door, "\r");
    expect_sent(door, "\r\x1b[K" + kDefault + kCrLf + kRed + "Sorry you have used up all your chances\r\n" +
                          kPausePrompt);
    pty_send(door, "\r");
    answer(door, "Would you like to play again ", "");
    pass_closing_screens(door);
    ASSERT_EQ(pty_wait_exit(door), 0);
    EXPECT_EQ(door.seen.find("You have 0 guesses"), std::string::npos);
    std::vector<player> players = read_players(work("rz.usr"));
    ASSERT_EQ(players.size(), 2u);
    EXPECT_EQ(players[1].points, 0);
    EXPECT_EQ(players[1].last_won, 0);
    EXPECT_EQ(players[1].runs, 1);
}

// Several nodes at once on one rz.usr that does not exist yet: every caller wins a game,
// and each ends up in the file exactly once with their own points.
TEST(GameNodes, DoorsOnSeveralNodesShareOnePlayerFile) {
    const int nodes = 6;
    std::vector<door_site> sites(nodes);
    std::vector<pty_process> doors(nodes);
    for (int n = 0; n < nodes; n++) {
        sites[size_t(n)].caller.full_name = "CALLER NUMBER " + std::to_string(n + 1);
        sites[size_t(n)].write();
    }
    for (int n = 0; n < nodes; n++) {
        spawn_options o;
        o.program = std::string(RZ_BIN_DIR) + "/rzdoor";
        o.args = {"RZ.CNF", "C:\\PCB"};
        o.env = {"LINTEL_DRIVE_C=" + sites[size_t(n)].root(), "LINTEL_CONSOLE=none"};
        o.cwd = sites[0].work();  // one door directory shared by every node
        o.slave_as_stdio = false;
        o.slave_env_name = "LINTEL_COM1";
        ASSERT_TRUE(pty_spawn(doors[size_t(n)], o));
    }
    // Every node takes each step before any node takes the next.
    const std::vector<std::pair<std::string, std::string>> steps = {
        {kEnterText, ""}, {"Do you need help?", ""}, {"Enter your first letter", "f"},
        {"Enter your second letter", "a"}, {"Enter your third letter", "t"}, {kEnterText, ""},
        {"Q)  >  ", "2"}, {"Enter your guess for Word 2  > ", "cat"}, {kEnterText, ""},
        {"You now have 500 points.", ""}, {"Would you like to play again ", "n"},
        {"rhyming words? (y/N)", "n"}, {"list of winners? (Y/n)", "n"}, {"comment? (y/N)", "n"}};
    for (auto& step : steps)
        for (auto& d : doors) {
            if (step.first == "You now have 500 points.") {
                ASSERT_TRUE(pty_wait_for(d, step.first));
                answer(d, kEnterText, "");
            } else {
                answer(d, step.first, step.second);
            }
        }
    for (auto& d : doors) EXPECT_EQ(pty_wait_exit(d), 0);
    std::vector<player> players = read_players(sites[0].work() + "/rz.usr");
    ASSERT_EQ(players.size(), size_t(nodes + 1));
    EXPECT_EQ(players[0].name, "SYSOP");
    for (int n = 0; n < nodes; n++) {
        std::string name = "CALLER NUMBER " + std::to_string(n + 1);
        int found = 0;
        for (auto& pl : players)
            if (pl.name == name) {
                found++;
                EXPECT_EQ(pl.points, 500) << name;
                EXPECT_EQ(pl.runs, 1) << name;
                EXPECT_EQ(pl.last_won, 1) << name;
            }
        EXPECT_EQ(found, 1) << name;
    }
    for (auto& d : doors) pty_kill(d);
}

// Two nodes' callers leave comments at the same time, typing in turns: each comment ends up
// in comment.dat whole, as one block, neither written over the other.
TEST(GameNodes, CommentsLeftAtOnceOnTwoNodesAreBothKept) {
    std::vector<door_site> sites(2);
    std::vector<pty_process> doors(2);
    const char* names[] = {"FIRST CALLER", "SECOND CALLER"};
    for (int n = 0; n < 2; n++) {
        sites[size_t(n)].caller.full_name = names[n];
        sites[size_t(n)].write();
        spawn_options o;
        o.program = std::string(RZ_BIN_DIR) + "/rzdoor";
        o.args = {"RZ.CNF", "C:\\PCB"};
        o.env = {"LINTEL_DRIVE_C=" + sites[size_t(n)].root(), "LINTEL_CONSOLE=none"};
        o.cwd = sites[0].work();  // one door directory shared by both nodes
        o.slave_as_stdio = false;
        o.slave_env_name = "LINTEL_COM1";
        ASSERT_TRUE(pty_spawn(doors[size_t(n)], o));
    }
    for (auto& d : doors) {
        play_letters(d, "xyz");
        answer(d, "Q)  >  ", "q");
        answer(d, "rhyming words? (y/N)", "n");
        answer(d, "list of winners? (Y/n)", "n");
        answer(d, "comment? (y/N)", "y");
    }
    pty_process &first = doors[0], &second = doors[1];
    answer(first, "> ", "first line of the first");
    answer(second, "> ", "the whole second comment");
    answer(second, "> ", "");
    ASSERT_TRUE(pty_wait_for(second, "Thank you for your comment!"));
    answer(first, "> ", "second line of the first");
    answer(first, "> ", "");
    ASSERT_TRUE(pty_wait_for(first, "Thank you for your comment!"));
    for (auto& d : doors) {
        answer(d, kEnterText, "");
        EXPECT_EQ(pty_wait_exit(d), 0);
        pty_kill(d);
    }
    std::string head = today_mmddyy() + std::string(25, '-') + "\r\n", tail = std::string(30, '-') + "\r\n";
    EXPECT_EQ(read_file(sites[0].work() + "/comment.dat"),
              head + "SECOND CALLER\r\nthe whole second comment\r\n" + tail + head +
                  "FIRST CALLER\r\nfirst line of the first\r\nsecond line of the first\r\n" + tail);
}

// No question to play (no rhymaze.dat, or one without a complete record): the caller is
// told, and the run goes on to its closing screens; the help is shown on the way.
struct question_file_case {
    const char* name;
    bool present;
    size_t size;  // bytes of rhymaze.dat when present
};

class NoQuestion : public GameRun, public ::testing::WithParamInterface<question_file_case> {};

TEST_P(NoQuestion, TellsTheCallerAndClosesNormally) {
    site.write();
    std::filesystem::remove(work("rhymaze.dat"));
    if (GetParam().present) write_file(work("rhymaze.dat"), std::string(GetParam().size, 'Q'));
    ASSERT_TRUE(site.start_remote(door));
    answer(door, kEnterText, "");
    answer(door, "Do you need help?  (y/N) ", "y");
    expect_sent(door, typed("y") + kClear + "Pick three letters, then guess both words.\r\n" + kPausePrompt);
    pty_send(door, "\r");
    answer(door, "\r\x1b[K" + kDefault + kClear + "\x1b[10;1f" + kYellow + "Do you want to play (Y/n)  ", "");
    expect_sent(door, typed("") + kWhite + "Rhymaze question file not found\r\n" + kGreen +
                          "Please notify the Sysop\r\n" + kPausePrompt);
    pty_send(door, "\r");
    pass_closing_screens(door);
    ASSERT_EQ(pty_wait_exit(door), 0);
    EXPECT_EQ(door.seen.find("Enter your first letter"), std::string::npos);
    std::vector<player> players = read_players(work("rz.usr"));
    ASSERT_EQ(players.size(), 2u);
    EXPECT_EQ(players[1].runs, 1);
    EXPECT_EQ(players[1].plays_today, 1);
}

INSTANTIATE_TEST_SUITE_P(GameRun, NoQuestion,
                         ::testing::Values(question_file_case{"Missing", false, 0},
                                           question_file_case{"Empty", true, 0},
                                           question_file_case{"ShortOfOneRecord", true, 77}),
                         [](const ::testing::TestParamInfo<question_file_case>& info) {
                             return std::string(info.param.name);
                         });

// A caller name of 25 characters is kept as its first 24 and found again by them.
TEST_F(GameRun, TwentyFiveCharacterNameIsFoundAgainOnTheNextCall) {
    site.caller.full_name = "ABCDEFGHIJKLMNOPQRSTUVWXY";
    site.write();
    quit_run(site, "OVERWEIGHT FELINE");
    quit_run(site, "OVERWEIGHT FELINE");
    std::vector<player> players = read_players(work("rz.usr"));
    ASSERT_EQ(players.size(), 2u);
    EXPECT_EQ(players[1].name, "ABCDEFGHIJKLMNOPQRSTUVWX");
    EXPECT_EQ(players[1].runs, 2);
    EXPECT_EQ(players[1].plays_today, 2);
}

}  // namespace
