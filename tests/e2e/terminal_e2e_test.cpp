// What the caller sees and types, byte for byte, on the real door: the line editor's echo
// and refusals, the More and Enter prompts with their answers, display files with colour
// codes, macros, directives and variants, help topics and the LNTXMORE answer translation.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/door_site.h"
#include "tests/e2e/e2e_support.h"
#include "tests/support/text_count.h"

namespace {

class TerminalRun : public DoorE2E {
protected:
    // Writes the site; page length 0 (no paging) unless given.
    void write_site(int page_length = 0) {
        site.write();
        std::vector<uint8_t> users = site.dir.file("USERS");
        users[size_t(site.caller.record_number - 1) * 400 + 110] = uint8_t(page_length);
        pcboard_fixture::write_file(site.dir.pcb / "USERS", users);
    }
    void put(const std::string& name, const std::string& bytes) { write_file(site.work() + "/" + name, bytes); }

    // After one missed text the run is off its road: later waits fail at once.
    bool lost = false;
    size_t sent_at = 0;

    void wait(const std::string& text, int ms = 10000) {
        if (lost) return;
        lost = !pty_wait_for(door, text, ms);
        ASSERT_FALSE(lost) << "no \"" << visible(text) << "\"; the caller saw:\n"
                                                  << visible(door.seen.substr(door.seen.size() > 1500 ? door.seen.size() - 1500 : 0));
    }
    void answer(const std::string& prompt, const std::string& reply) {
        wait(prompt);
        send(reply + "\r");
    }
    void send(const std::string& keys) {
        sent_at = door.seen.size();
        if (!lost) pty_send(door, keys);
    }
    // Sends keys once all earlier output has arrived and checks that the very next bytes
    // the door sends are `expected`.
    void expect_reply(const std::string& keys, const std::string& expected) {
        size_t from = door.seen.size();
        door.mark = from;
        send(keys);
        bool seen = pty_wait_for(door, expected, 5000);
        EXPECT_EQ(visible(door.seen.substr(from, expected.size())), visible(expected))
            << "after keys " << visible(keys) << (seen ? "" : " (never came)");
    }

    // From the start to the adoption display: help shown, no game, no winners, no comment.
    void reach_adoption(const std::string& comment = "n") {
        answer(kEnterText, "");
        answer("Do you need help?", "y");
        answer(kEnterText, "");
        answer("Do you want to play (Y/n)", "n");
        answer("Do you want to see the list of winners? (Y/n)", "n");
        answer("Would you like to leave the Author or Sysop a comment? (y/N)", comment);
    }
    // Answers the Enter prompt after the adoption display (waiting for it unless it has
    // come since the last keys) and sees the door close.
    void finish() {
        if (door.seen.find(kEnterText, sent_at) == std::string::npos) wait(kEnterText);
        send("\r");
        wait("Thank you for playing");
        EXPECT_EQ(pty_wait_exit(door), 0);
    }
    // Where the adoption display starts (after the comment question's answer).
    size_t adoption_start() {
        size_t at = door.seen.find("Would you like to leave the Author or Sysop a comment? (y/N)");
        return at == std::string::npos ? 0 : at;
    }
};

// ---------------------------------------------------------------- line editor

TEST_F(TerminalRun, GuessPromptEchoesEditsAndRefusesKeysByteForByte) {
    write_site();
    ASSERT_TRUE(site.start_remote(door));
    answer(kEnterText, "");
    answer("Do you need help?", "");
    answer("Enter your first letter", "f");
    answer("Enter your second letter", "a");
    answer("Enter your third letter", "t");
    answer(kEnterText, "");
    answer("Q)  >  ", "2");
    wait("Enter your guess for Word 2  > " + kDefault);  // CAT: at most three characters

    struct step {
        const char* what;
        std::string keys, reply;
    };
    const std::vector<step> steps = {
        {"Tab at length 0 fills to the maximum", "\t", kDefault + "   "},
        {"a key past the maximum", "x", kDefault + kRefused},
        {"ESC erases the whole line", "\x1b", kDefault + kRubOut + kRubOut + kRubOut},
        {"Ctrl-C is refused", "\x03", kDefault + kRejected},
        {"byte 130 is dropped silently", "\x82" "c", kDefault + kDefault + "c"},
        {"LF is ignored", "\n" "a", kDefault + kDefault + "a"},
        {"DEL rubs out", "\x7f", kDefault + kRubOut},
        {"BS rubs out", "\b", kDefault + kRubOut},
        {"BS on an empty line does nothing", "\b" "c", kDefault + kDefault + "c"},
        {"line-drawing characters pass", "\xb3", kDefault + "\xb3"},
        {"Ctrl-X is refused", "\x18", kDefault + kRejected},
        {"Ctrl-U is refused", "\x15", kDefault + kRejected},
        {"NUL is refused", std::string(1, '\0'), kDefault + kRejected},
        {"byte 227 from the caller is never a key", "\xe3" "\b", kDefault + kRubOut},
        // While input is awaited, 255 is the pause byte; the next byte only resumes.
        {"byte 255 pauses, the next byte is dropped", "\xff" "\b" "a", kDefault + "a"},
        {"the last letter", "t", kDefault + "t"},
    };
    for (const step& s : steps) {
        SCOPED_TRACE(s.what);
        expect_reply(s.keys, s.reply);
    }
    send("\r");
    wait("That is correct!");
}

TEST_F(TerminalRun, CtrlKFromTheCallerShowsTheMarkAndThePromptAgainWithTheTypedText) {
    write_site();
    ASSERT_TRUE(site.start_remote(door));
    answer(kEnterText, "");
    answer("Do you need help?", "");
    answer("Enter your first letter", "f");
    answer("Enter your second letter", "a");
    answer("Enter your third letter", "t");
    answer(kEnterText, "");
    answer("Q)  >  ", "2");
    wait("Enter your guess for Word 2  > " + kDefault);
    expect_reply("ca", kDefault + "c" + kDefault + "a");
    size_t from = door.seen.size();
    door.mark = from;
    send("\x0b");
    wait("\r\nEnter your guess for Word 2  > " + kDefault + "ca");
    std::string shown = door.seen.substr(from);
    EXPECT_EQ(shown.find("^K\r\n"), 0u) << visible(shown);
    // Editing goes on with what was typed before.
    send("t\r");
    wait("That is correct!");
}

TEST_F(TerminalRun, CommentPromptTakesSixtyCharactersAndRefusesTheSixtyFirst) {
    write_site();
    ASSERT_TRUE(site.start_remote(door));
    reach_adoption("y");
    wait(std::string("> ") + kDefault);
    expect_reply("\t", kDefault + "    ");
    expect_reply("x\t", kDefault + "x" + kDefault + "   ");
    expect_reply("\x1b", kDefault + kRubOut + kRubOut + kRubOut + kRubOut + kRubOut + kRubOut + kRubOut + kRubOut);
    std::string sixty;
    for (int i = 0; i < 60; i++) sixty += char('a' + i % 26);
    std::string echo;
    for (char c : sixty) echo += kDefault + c;
    expect_reply(sixty, echo);
    expect_reply("z", kDefault + kRefused);
    send("\r");
    answer("> ", "");
    wait("Thank you for your comment!");
    answer(kEnterText, "");
    wait("Thank you for playing");
    EXPECT_EQ(pty_wait_exit(door), 0);
    EXPECT_NE(read_file(site.work() + "/comment.dat").find("\r\n" + sixty + "\r\n"), std::string::npos);
}

TEST_F(TerminalRun, WithoutGraphicsTheEditorSendsNoColours) {
    site.caller.graphics_mode = 'N';
    write_site();
    ASSERT_TRUE(site.start_remote(door));
    wait(kAnsiQuestion);
    expect_reply("n", "n");
    expect_reply("y", kRefused);
    expect_reply("\x03", kRejected);
    expect_reply("\b", kRubOut);
    expect_reply("y\r", "y");
    // From here the door turns graphics on for the caller.
    wait(kPausePrompt);
}

// ---------------------------------------------------------------- Enter prompt

TEST_F(TerminalRun, EnterPromptIsYellowAndErasedWithClearToEndOfLine) {
    write_site();
    ASSERT_TRUE(site.start_remote(door));
    wait(kPausePrompt);
    expect_reply("ab", kDefault + "a" + kDefault + "b");
    expect_reply("\r", kPauseErase);
    wait("Do you need help?");
}

// ---------------------------------------------------------------- More prompt

// The adoption display of 60 numbered lines with page length 10.
class MorePrompt : public TerminalRun {
protected:
    void start_paging(std::vector<std::string> env = {}) {
        site.config[9] = "Y";
        write_site(10);
        put("adopt.dat", numbered_lines("Adopt line ", 60));
        ASSERT_TRUE(site.start_remote(door, {"RZ.CNF", "C:\\PCB"}, env));
        reach_adoption();
        wait("More: ");
    }
    // The More prompt shown last: time-left text, prompt, colours.
    void expect_prompt_bytes() {
        size_t at = door.seen.rfind("More: ");
        ASSERT_NE(at, std::string::npos);
        size_t begin = door.seen.rfind("\r\n", at);
        std::string shown = door.seen.substr(begin + 2);
        std::string pattern = std::regex_replace(kYellow + "(" + kRed + "#" + " left" + kYellow + ") " + kMorePrompt,
                                                 std::regex(R"([\[\]\(\)\?\.\\])"), R"(\$&)");
        pattern.replace(pattern.find('#'), 1, "[0-9]+");
        size_t end = shown.find("? ");
        ASSERT_NE(end, std::string::npos);
        std::string prompt = shown.substr(0, std::min(shown.size(), end + 2 + kDefault.size()));
        EXPECT_TRUE(std::regex_match(prompt, std::regex(pattern))) << visible(shown);
    }
};

TEST_F(MorePrompt, PromptShowsTimeLeftInColourAndIsErasedAfterTheAnswer) {
    start_paging();
    wait(kDefault);
    expect_prompt_bytes();
    // The display was put since the comment question: the prompt comes after a full page.
    std::string before = door.seen.substr(adoption_start());
    EXPECT_NE(before.find("Adopt line 9\r\n"), std::string::npos) << visible(before);
    EXPECT_EQ(before.find("Adopt line 10\r\n"), std::string::npos) << visible(before);
    expect_reply("\r", kPauseErase + "Adopt line 10\r\n");
    // Exactly one page between two prompts.
    wait("More: ");
    size_t second = door.seen.rfind("More: ");
    size_t first = door.seen.rfind("More: ", second - 1);
    std::string page = door.seen.substr(first, second - first);
    EXPECT_EQ(count_of(page, "Adopt line "), 10u) << visible(page);
    EXPECT_NE(page.find("Adopt line 19\r\n"), std::string::npos);
    send("n\r");
    finish();
}

enum class then_ { next_page, non_stop, stops, asks_again };

struct more_case {
    const char* name;
    std::string reply;
    then_ effect;
};

class MoreAnswer : public MorePrompt, public ::testing::WithParamInterface<more_case> {};

TEST_P(MoreAnswer, AnswerDecidesHowTheDisplayGoesOn) {
    put("LNTMORE", "Answer Y, N or NS.\r\n~\r\n");
    start_paging();
    wait(kDefault);
    size_t from = door.seen.size();
    send(GetParam().reply + "\r");
    switch (GetParam().effect) {
    case then_::next_page:
        wait("Adopt line 19\r\n");
        wait("More: ");
        EXPECT_EQ(door.seen.find("Adopt line 20\r\n"), std::string::npos);
        send("n\r");
        break;
    case then_::non_stop:
        wait("Adopt line 60\r\n");
        EXPECT_EQ(door.seen.find("More: ", from), std::string::npos);
        break;
    case then_::stops:
        wait(kEnterText);
        EXPECT_EQ(door.seen.find("Adopt line 10\r\n", from), std::string::npos) << visible(door.seen.substr(from));
        break;
    case then_::asks_again:
        wait("More: ");
        EXPECT_EQ(door.seen.find("Adopt line 10\r\n", from), std::string::npos);
        send("n\r");
        break;
    }
    finish();
}

INSTANTIATE_TEST_SUITE_P(TerminalRun, MoreAnswer,
                         ::testing::Values(more_case{"Enter", "", then_::next_page},
                                           more_case{"Y", "y", then_::next_page},
                                           more_case{"Yes", "YES", then_::next_page},
                                           more_case{"N", "n", then_::stops},
                                           more_case{"No", "no", then_::stops},
                                           more_case{"NS", "NS", then_::non_stop},
                                           more_case{"ns", "ns", then_::non_stop},
                                           more_case{"N_S", "n s", then_::stops},
                                           more_case{"OtherWord", "x", then_::stops},
                                           more_case{"F", "f", then_::asks_again}),
                         [](const ::testing::TestParamInfo<more_case>& info) { return std::string(info.param.name); });

TEST_F(MorePrompt, QuestionMarkShowsTheHelpFileAndItsTopicsThenAsksAgain) {
    put("LNTMORE",
        "Paging help\r\n"
        "~\r\n"
        ":DOORS\r\n"
        "Doors in general\r\n"
        "~~\r\n"
        ":DOORS GAMES\r\n"
        "Games behind doors\r\n"
        "~~\r\n");
    start_paging();
    wait(kDefault);
    // A topic typed after the question mark is looked up at once.
    send("? doors games\r");
    wait("Games behind doors\r\n");
    answer(kEnterText, "");
    EXPECT_EQ(door.seen.find("Paging help"), std::string::npos);
    wait("Paging help\r\n");
    answer("Topic: ", "");
    answer("More: ", "?");
    wait("Paging help\r\n");
    wait(kYellow + "Topic: " + kGreen + "(Enter)=none? " + kDefault);
    send("doors games\r");
    wait("Games behind doors\r\n");
    answer(kEnterText, "");
    EXPECT_EQ(door.seen.find("Doors in general"), std::string::npos);
    // Back at the start of the help file; a topic no header matches.
    wait("Paging help\r\n");
    answer("Topic: ", "zzz");
    wait("Sorry, help topic not available.\r\n");
    wait("Paging help\r\n");
    answer("Topic: ", "");
    // Enter at the topic prompt ends the help; the More prompt asks again.
    wait("More: ");
    size_t from = door.seen.size();
    send("\r");
    wait("Adopt line 10\r\n");
    EXPECT_EQ(door.seen.find("Adopt line 10\r\n"), door.seen.find("Adopt line 10\r\n", from));
    wait("More: ");
    send("n\r");
    finish();
}

TEST_F(MorePrompt, AnswerReachingColumnEightyGoesOnOnTheNextLine) {
    start_paging();
    wait(kDefault);
    // The prompt ends at column 54: the 26th key would go to column 80.
    std::string echo;
    for (int i = 0; i < 25; i++) echo += kDefault + "y";
    expect_reply(std::string(25, 'y'), echo);
    expect_reply("y", kDefault + "\r\ny");
    send("\r");
    wait("Adopt line 10\r\n");
    answer("More: ", "n");
    finish();
}

TEST_F(MorePrompt, SlowTwentyPromptsInARowEndTheCallWithExcessiveInputErrors) {
    start_paging();
    for (int i = 0; i < 19; i++) {
        wait(kGreen + "(Enter) or (Y)es, (N)o, (NS)non-stop? " + kDefault);
        send("f\r");
    }
    wait("Excessive Input Errors!");
    EXPECT_EQ(pty_wait_exit(door, 20000), 0);
    EXPECT_EQ(door.seen.find("Adopt line 10\r\n"), std::string::npos);
}

struct no_prompt_case {
    const char* name;
    int page_length;
    std::vector<std::string> args;
    std::string first_line = "";
};

class NoMorePrompt : public TerminalRun, public ::testing::WithParamInterface<no_prompt_case> {};

TEST_P(NoMorePrompt, LongDisplayRunsThroughWithoutPrompting) {
    site.config[9] = "Y";
    write_site(GetParam().page_length);
    put("adopt.dat", GetParam().first_line + numbered_lines("Adopt line ", 60));
    ASSERT_TRUE(site.start_remote(door, GetParam().args));
    reach_adoption();
    wait("Adopt line 60\r\n");
    EXPECT_EQ(door.seen.find("More:"), std::string::npos);
    finish();
}

INSTANTIATE_TEST_SUITE_P(TerminalRun, NoMorePrompt,
                         ::testing::Values(no_prompt_case{"PageLengthFive", 5, {"RZ.CNF", "C:\\PCB"}},
                                           no_prompt_case{"NoPauseMode", 10, {"RZ.CNF", "C:\\PCB", "NG"}},
                                           no_prompt_case{"NonStopMacro", 10, {"RZ.CNF", "C:\\PCB"}, "$NONSTOP$\r\n"}),
                         [](const ::testing::TestParamInfo<no_prompt_case>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(TerminalRun, CtrlKFromTheCallerAbortsALongDisplay) {
    site.config[9] = "Y";
    write_site();
    put("adopt.dat", numbered_lines("Adopt line ", 20000));
    ASSERT_TRUE(site.start_remote(door));
    reach_adoption();
    wait("Adopt line 1\r\n");
    send("\x0b");
    wait("^K\r\n", 20000);
    wait(kEnterText, 20000);
    EXPECT_EQ(door.seen.find("Adopt line 20000\r\n"), std::string::npos);
    finish();
}

// ---------------------------------------------------------------- display files

TEST_F(TerminalRun, DisplayFileConvertsColourCodesExpandsMacrosAndObeysDirectives) {
    site.config[9] = "Y";
    write_site();
    put("adopt.dat",
        "@X1FBlue $RED$red\r\n"
        "@X00@XFFsame\r\n"
        "bad@X1fcode@X\r\n"
        "$NOMACS$\r\n"
        "@X1E$RED$ $FIRST$\r\n"
        "$NOMACS$\r\n"
        "$FIRST$@X07.\r\n"
        "@CLS@Top\r\n"
        "Before@WAIT@After\r\n" +
            std::string(450, 'A') +
            "\r\n"
            "Stop\x1aHidden\r\n");
    ASSERT_TRUE(site.start_remote(door));
    reach_adoption();
    wait(kEnterText);
    send("\r");
    wait("Stop" + kPausePrompt);
    size_t at = door.seen.find(kClear, adoption_start());  // the adoption screen's clear
    ASSERT_NE(at, std::string::npos);
    EXPECT_TRUE(matches_golden("display_file_directives.txt", bytes_through(door.seen, at + kClear.size(), "Stop" + kPausePrompt)));
    EXPECT_EQ(door.seen.find("Hidden"), std::string::npos);
    finish();
}

TEST_F(TerminalRun, DisplayFileOddBytesAndAMissingLastLineEnd) {
    site.config[9] = "Y";
    write_site();
    put("adopt.dat", std::string("nul\0byte\r\n", 10) + std::string(5000, 'B') + "\r\n" + kEsc + "[1;3" + "\r\nLast");
    ASSERT_TRUE(site.start_remote(door));
    reach_adoption();
    wait("Last" + kPausePrompt);
    EXPECT_NE(door.seen.find(std::string(5000, 'B') + "\r\n"), std::string::npos);
    finish();
}

TEST_F(TerminalRun, HelpFileDirectiveTurnsADisplayIntoTopics) {
    site.config[9] = "Y";
    write_site();
    put("adopt.dat", "Intro\r\n$HELPFILE$\r\nPick one\r\n~\r\n:T1\r\nTopic one\r\n~~\r\n");
    ASSERT_TRUE(site.start_remote(door));
    reach_adoption();
    wait("Intro\r\n\r\nPick one\r\n");
    answer(kYellow + "Topic: " + kGreen + "(Enter)=none? " + kDefault, "t1");
    wait("Topic one\r\n");
    answer(kEnterText, "");
    wait("Intro\r\n\r\nPick one\r\n");
    answer("Topic: ", "");
    finish();
}

TEST_F(TerminalRun, EmptyDisplayFileShowsOnlyTheDefaultColour) {
    site.config[9] = "Y";
    write_site();
    put("adopt.dat", "");
    ASSERT_TRUE(site.start_remote(door));
    reach_adoption();
    wait(kEnterText);
    size_t at = door.seen.find(kClear, adoption_start());
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(visible(door.seen.substr(at + kClear.size(), kDefault.size() + kPausePrompt.size())), visible(kDefault + kPausePrompt));
    finish();
}

TEST_F(TerminalRun, MoreMacroInADisplayFileForcesAPromptBeforeTheNextLine) {
    site.config[9] = "Y";
    write_site(20);
    put("adopt.dat", "One\r\n@MORE@Two\r\nThree\r\n");
    ASSERT_TRUE(site.start_remote(door));
    reach_adoption();
    wait("Two\r\n");
    wait("More: ");
    EXPECT_EQ(door.seen.find("Three"), std::string::npos);
    send("\r");
    wait("Three\r\n");
    finish();
}

struct variant_case {
    const char* name;
    std::string language;                // PCBOARD.SYS offset 80
    std::vector<std::string> files;      // present in the door's directory
    std::string shown;                   // the one whose text appears
};

class DisplayVariant : public TerminalRun, public ::testing::WithParamInterface<variant_case> {};

TEST_P(DisplayVariant, FirstExistingCandidateIsShown) {
    site.config[9] = "Y";
    site.caller.language = GetParam().language;
    write_site();
    for (const std::string& f : GetParam().files) put(f, "This is " + f + "\r\n");
    ASSERT_TRUE(site.start_remote(door));
    reach_adoption();
    wait(kEnterText);
    std::string shown = door.seen.substr(adoption_start());
    EXPECT_NE(shown.find("This is " + GetParam().shown + "\r\n"), std::string::npos) << visible(shown);
    EXPECT_EQ(count_of(shown, "This is "), 1u) << visible(shown);
    finish();
}

INSTANTIATE_TEST_SUITE_P(
    TerminalRun, DisplayVariant,
    ::testing::Values(
        variant_case{"GraphicsBeforePlain", "", {"adopt.dat", "adopt.datG"}, "adopt.datG"},
        variant_case{"SecurityBeforeGraphics", "", {"adopt.dat", "adopt.datG", "020pt.datG"}, "020pt.datG"},
        variant_case{"SecurityPlain", "", {"adopt.dat", "020pt.dat"}, "020pt.dat"},
        variant_case{"GraphicsLanguageFirst", "X", {"adopt.datG", "020pt.datG", "adopt.datGX"}, "adopt.datGX"},
        variant_case{"GraphicsBeforeLanguage", "X", {"adopt.dat", "adopt.datX", "adopt.datG"}, "adopt.datG"},
        variant_case{"LanguageBeforePlain", "X", {"adopt.dat", "adopt.datX"}, "adopt.datX"}),
    [](const ::testing::TestParamInfo<variant_case>& info) { return std::string(info.param.name); });

TEST_F(TerminalRun, WinnersBulletinShowsTheColourFile) {
    write_site();
    ASSERT_TRUE(site.start_remote(door));
    answer(kEnterText, "");
    answer("Do you need help?", "y");
    answer(kEnterText, "");
    answer("Do you want to play (Y/n)", "n");
    answer("Do you want to see the list of winners? (Y/n)", "y");
    wait(kEnterText);
    std::string shown = door.seen.substr(door.seen.find("Do you want to see the list of winners?"));
    // The plain file would show the header without colour; the colour one in white.
    EXPECT_NE(shown.find(kEsc + "[0;1;37m     User Name"), std::string::npos) << visible(shown);
    send("\r");
    answer("Would you like to leave the Author or Sysop a comment? (y/N)", "n");
    wait("Thank you for playing");
    EXPECT_EQ(pty_wait_exit(door), 0);
}

struct bulletin_case {
    const char* name;
    std::string path;       // RZ.CNF line 6
    std::string level_file; // the security variant the sysop made
    bool level_file_shown;
};

class BulletinVariant : public TerminalRun, public ::testing::WithParamInterface<bulletin_case> {};

TEST_P(BulletinVariant, SecurityVariantOnlyForNamesThatQualify) {
    site.config[5] = GetParam().path;
    write_site();
    put(GetParam().level_file, "Level bulletin\r\n");
    ASSERT_TRUE(site.start_remote(door));
    answer(kEnterText, "");
    answer("Do you need help?", "y");
    answer(kEnterText, "");
    answer("Do you want to play (Y/n)", "n");
    answer("Do you want to see the list of winners? (Y/n)", "y");
    wait(kEnterText);
    std::string shown = door.seen.substr(door.seen.find("Do you want to see the list of winners?"));
    EXPECT_EQ(shown.find("Level bulletin") != std::string::npos, GetParam().level_file_shown) << visible(shown);
    EXPECT_EQ(shown.find("User Name") != std::string::npos, !GetParam().level_file_shown) << visible(shown);
    send("\r");
    answer("Would you like to leave the Author or Sysop a comment? (y/N)", "n");
    wait("Thank you for playing");
    EXPECT_EQ(pty_wait_exit(door), 0);
}

INSTANTIATE_TEST_SUITE_P(TerminalRun, BulletinVariant,
                         ::testing::Values(bulletin_case{"FourLetterName", "NEWS", "020SG", true},
                                           bulletin_case{"DigitInThirdPlace", "AB1X", "020XG", false},
                                           bulletin_case{"ThreeLetterName", "NEW", "020G", false}),
                         [](const ::testing::TestParamInfo<bulletin_case>& info) {
                             return std::string(info.param.name);
                         });

// ---------------------------------------------------------------- answer translation

TEST_F(MorePrompt, TranslationFileTurnsAnswersIntoOthersAndDisplayRequests) {
    put("LNTXMORE",
        "; answers for the More and Enter prompts\r\n"
        "\r\n"
        "0\r\n"
        "junk\x01\xff\r\n"
        "   ;\r\n" +
            std::string(300, 'W') +
            "\r\n"
        "0 D DISP-EXTRA ; show a file, then go on\r\n"
        "0 R DISP-NOFILE\r\n"
        "100 Q N\r\n"
        "21 Q N\r\n"
        "0 q N\r\n"
        "20 Q NS\r\n"
        "0 S DISP-SECRET\r\n");
    put("EXTRA", "Extra text\r\n");
    put("SECRET", "Secret text\r\n");
    start_paging({"LNTDEBUG=ON", "CAPFILE=C:\\WORK\\CAP.OUT"});
    write_file(site.pcb() + "/FSEC", ",SECRET,0,OPEN\r\n");
    wait(kDefault);
    send("d\r");
    wait("Extra text\r\n");
    wait("Adopt line 10\r\n");
    answer("More: ", "r");
    wait(kEsc + "[0;1;37mRejected DISP request: NOFILE");
    wait("Adopt line 28\r\n");
    // A file the security list guards with a password: typed as dots.
    answer("More: ", "s");
    wait(kYellow + "Enter password for (SECRET) access: " + kDefault);
    expect_reply("open", kDefault + "." + kDefault + "." + kDefault + "." + kDefault + ".");
    send("\r");
    wait("Secret text\r\n");
    wait("Adopt line 37\r\n");
    // Q: lines above level 20 are not for this caller, the lower-case one never matches.
    answer("More: ", "q");
    wait("Adopt line 60\r\n");
    size_t last = door.seen.rfind("More: ");
    EXPECT_EQ(door.seen.find("Adopt line 29", last), std::string::npos) << "no prompt after non-stop";
    finish();
    EXPECT_NE(site.caller_log().find("Rejected DISP request: NOFILE"), std::string::npos) << site.caller_log();
    std::string debug = read_file(site.work() + "/CAP.OUT");
    EXPECT_NE(debug.find("[xlat: from=D to=DISP-EXTRA ]"), std::string::npos) << visible(debug);
    EXPECT_NE(debug.find("[xlat: from=Q to=NS ]"), std::string::npos) << visible(debug);
}

TEST_F(MorePrompt, LanguageTranslationFileIsUsedInsteadAndEnterPromptTranslatesToo) {
    site.caller.language = "X";
    put("LNTXMORE", "0 Q NS\r\n");
    put("LNTXMOREX", "0 Q N\r\n0 E DISP-EXTRA\r\n");
    put("EXTRA", "Extra text\r\n");
    site.config[9] = "Y";
    write_site(10);
    write_file(site.pcb() + "/FSEC", "");
    put("adopt.dat", numbered_lines("Adopt line ", 60));
    ASSERT_TRUE(site.start_remote(door));
    answer(kEnterText, "e");
    wait("Extra text\r\n");
    answer("Do you need help?", "y");
    answer(kEnterText, "");
    answer("Do you want to play (Y/n)", "n");
    answer("Do you want to see the list of winners? (Y/n)", "n");
    answer("Would you like to leave the Author or Sysop a comment? (y/N)", "n");
    answer("More: ", "q");
    wait(kEnterText);
    EXPECT_EQ(door.seen.find("Adopt line 10\r\n"), std::string::npos);
    finish();
}

TEST_F(TerminalRun, DisplayRequestStoppedWithNoAtItsMorePromptPausesBeforeGoingOn) {
    write_site(10);
    write_file(site.pcb() + "/FSEC", "");
    put("LNTXMORE", "0 E DISP-EXTRA\r\n");
    put("EXTRA", numbered_lines("Extra line ", 60));
    ASSERT_TRUE(site.start_remote(door));
    answer(kEnterText, "e");
    wait("Extra line 1\r\n");
    answer("More: ", "n");
    answer(kEnterText, "");
    wait("Do you need help?");
    EXPECT_EQ(door.seen.find("Extra line 20\r\n"), std::string::npos);
}

// ---------------------------------------------------------------- caller text through macros

TEST_F(TerminalRun, ProposedClueIsShownThroughMacroExpansion) {
    write_site();
    ASSERT_TRUE(site.start_remote(door));
    answer(kEnterText, "");
    answer("Do you need help?", "");
    answer("Enter your first letter", "f");
    answer("Enter your second letter", "a");
    answer("Enter your third letter", "t");
    answer(kEnterText, "");
    answer("Q)  >  ", "q");
    answer("Would you like to enter a clue and a pair of rhyming words? (y/N)", "y");
    answer("A blank response will return you to the Board", "@x1fhi $first$");
    answer("What is the first word >  ", "nap");
    answer("What is the second word >  ", "cat");
    wait("Word 2:  ");
    std::string shown = door.seen.substr(door.seen.find("Okay here is what you have entered !"));
    EXPECT_NE(shown.find("Clue:    " + kEsc + "[0;1;37m" + kEsc + "[0;1;44mHI JOHN\r\n"), std::string::npos)
        << visible(shown);
    answer("Is this correct ? (Y or n)  ", "n");
    answer("Would you like to enter a clue and a pair of rhyming words? (y/N)", "n");
    answer("Do you want to see the list of winners? (Y/n)", "n");
    answer("Would you like to leave the Author or Sysop a comment? (y/N)", "n");
    wait("Thank you for playing");
    EXPECT_EQ(pty_wait_exit(door), 0);
}

}  // namespace
