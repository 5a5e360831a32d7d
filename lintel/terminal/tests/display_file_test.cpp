// Display files from small fixtures: variant choice, pieces of long lines, colour codes and
// macros, directives, help topics, paging, and files that are broken or missing.
#include <gtest/gtest.h>

#include "lintel/terminal/display_file.h"
#include "lintel/terminal/more_prompt.h"
#include "tests/support/kit_fixture.h"
#include "platform/host_env.h"

using namespace kit_test;

namespace {

std::string shown_file(const scratch_dir& dir, const std::string& name, std::string_view bytes,
                       display_mode mode = display_mode::normal) {
    dir.write(name, bytes);
    forget_sent();
    display_file(name, mode);
    return sent();
}

TEST(DisplayFile, VariantOrder) {
    // Level 20, graphics on, language .FR: per suffix the security variant, then the name.
    const char* const order[] = {"020SG.FR", "NEWSG.FR", "020SG", "NEWSG", "020S.FR", "NEWS.FR", "020S", "NEWS"};
    for (int first = 0; first < 8; first++) {
        SCOPED_TRACE(order[first]);
        scratch_dir dir;
        for (int i = first; i < 8; i++) dir.write(order[i], std::string(order[i]) + "\r\n");
        start_call();
        caller.graphics = true;
        caller.language = ".FR";
        caller.security_level = 20;
        display_file("NEWS");
        std::string out = sent();
        EXPECT_NE(out.find(std::string(order[first]) + "\r\n"), std::string::npos) << out;
        EXPECT_EQ(count_of(out, "\r\n"), 1u);
    }
}

TEST(DisplayFile, SecurityVariantOnlyForLongLetterNames) {
    const struct { const char* name; const char* variant; bool used; } cases[] = {
        {"NEW", "010", false},      // three characters
        {"AB1X", "010X", false},    // a digit in third place
        {"HELPME", "010PME", true},
        {"DOC\\HELPME.TXT", "DOC\\010PME.TXT", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scratch_dir dir;
        std::filesystem::create_directories(dir.path / "DOC");
        std::string plain = c.name, variant = c.variant;
        for (std::string* s : {&plain, &variant})
            for (char& ch : *s) if (ch == '\\') ch = '/';
        dir.write(plain, "plain\r\n");
        dir.write(variant, "variant\r\n");
        start_call();
        display_file(c.name);
        EXPECT_NE(sent().find(c.used ? "variant" : "plain"), std::string::npos);
    }
}

TEST(DisplayFile, LongLinesInPiecesAndLineEnds) {
    scratch_dir dir;
    start_call();
    std::string long_line(450, 'a');
    std::string out = shown_file(dir, "LONG", long_line + "\r\nnext\r\n");
    EXPECT_EQ(out, long_line + "\r\nnext\r\n");

    // The pieces are 201 characters: a macro across the boundary stays as typed.
    start_call();
    caller.graphics = true;
    std::string split = std::string(198, 'b') + "$RED$" + "c";
    out = shown_file(dir, "SPLIT", split + "\r\n" + "$RED$\r\n");
    EXPECT_NE(out.find(std::string(198, 'b') + "$RE" + "D$c\r\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\r\n\x1b[0;1;31m\r\n"), std::string::npos);

    start_call();
    out = shown_file(dir, "NOEND", "one\r\ntwo");
    EXPECT_EQ(out, "one\r\ntwo");

    start_call();
    caller.graphics = true;
    out = shown_file(dir, "EMPTY", "");
    EXPECT_EQ(out, "\x1b[0m");
}

TEST(DisplayFile, ColourCodesMacrosAndNoMacros) {
    scratch_dir dir;
    start_call();
    caller.graphics = true;
    std::string out = shown_file(dir, "COLORS", "@X1E$RED$x\r\n$NOMACS$\r\n@X1E$RED$y\r\n$NOMACS$\r\n$RED$z\r\n");
    std::string yellow_on_blue = "\x1b[0;1;33;44m";
    std::string red = "\x1b[0;1;31m";
    EXPECT_NE(out.find(yellow_on_blue + red + "x\r\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\r\n\r\n" + yellow_on_blue + "$RED$y\r\n"), std::string::npos) << out;
    EXPECT_NE(out.find(red + "z\r\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("NOMACS"), std::string::npos);
}

TEST(DisplayFile, BadBytesAreShownOrEndTheFile) {
    scratch_dir dir;
    const struct { const char* name; std::string bytes; std::string shown; } cases[] = {
        {"NUL and binary", std::string("a\0\x01\xfe" "b\r\n", 7), std::string("a\0\x01\xfe" "b\r\n", 7)},
        {"Ctrl-Z in the middle", "abc\x1a" "def\r\n", "abc"},
        {"unterminated escape", "x\x1b[12\r\n", "x\x1b[12\r\n"},
        {"bare CR dropped", "a\rb\r\n", "ab\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start_call();
        EXPECT_EQ(shown_file(dir, "BAD", c.bytes), c.shown);
    }

    // A huge line without line ends, and a missing file.
    start_call();
    std::string huge(20000, 'h');
    std::string out = shown_file(dir, "HUGE", huge);
    EXPECT_EQ(out, huge);
    start_call();
    display_file("NOSUCH");
    display_file("");
    EXPECT_EQ(sent(), "");
}

TEST(DisplayFile, BufferSizedFromFreeMemory) {
    scratch_dir dir;
    std::string text = "@X1Ecolour across blocks $RED$red\r\n" + std::string(450, 'q') + "\r\nend\r\n";
    start_call();
    caller.graphics = true;
    std::string plenty = shown_file(dir, "BLOCKS", text);
    // A quarter of 40 bytes: ten-byte blocks split codes and macros, the lines stay the same.
    start_call();
    caller.graphics = true;
    host_env_set_max_free_block(40);
    std::string small = shown_file(dir, "BLOCKS", text);
    EXPECT_EQ(small, plenty);
    EXPECT_NE(small.find("\x1b[0;1;33;44mcolour across blocks \x1b[0;1;31mred\r\n"), std::string::npos);

    start_call();
    host_env_set_max_free_block(3);
    std::string none = shown_file(dir, "BLOCKS", text);
    host_env_set_max_free_block(-1);
    EXPECT_NE(none.find("Can't allocate DISPLAY_FILE buffer!"), std::string::npos);
    EXPECT_EQ(none.find("colour"), std::string::npos);
}

TEST(DisplayFile, DirectoryInPlaceOfTheFile) {
    scratch_dir dir;
    std::filesystem::create_directories(dir.path / "FOLDER");
    start_call();
    display_file("FOLDER");
    EXPECT_EQ(sent().find("FOLDER"), std::string::npos);
    EXPECT_FALSE(caller.end_of_call);
}

TEST(DisplayFile, MacroLinesMode) {
    scratch_dir dir;
    start_call();
    caller.graphics = true;
    std::string out = shown_file(dir, "LOGOFF", ";Bye $RED$now\r\n$NOMACS$\r\nend", display_mode::macro_lines);
    EXPECT_EQ(out, "\x1b[0m Bye \x1b[0;1;31mnow\r\n$NOMACS$\r\nend");

    // Only the ";" that starts a line becomes a blank, not one that starts a later piece.
    start_call();
    std::string piece(200, 'a');
    out = shown_file(dir, "LONGOFF", ";" + piece + ";b\r\n", display_mode::macro_lines);
    EXPECT_EQ(out, " " + piece + ";b\r\n");
}

TEST(DisplayFile, NoAtTheMorePromptDropsThePendingLine) {
    scratch_dir dir;
    std::string lines;
    for (int i = 1; i <= 20; i++) lines += "line" + std::to_string(i) + "\r\n";
    start_call();
    set_page_length(6);
    caller_types("n\r");
    std::string out = shown_file(dir, "PAGES", lines);
    EXPECT_NE(out.find("line6\r\n"), std::string::npos);
    EXPECT_EQ(out.find("line7"), std::string::npos);
    EXPECT_EQ(count_of(out, "More:"), 1u);
    EXPECT_GE(line_counter, 1000);  // stopped (the dropped line's end counted too)
    EXPECT_LT(line_counter, 2000);

    // Non-stop pages through to the end; a Ctrl-K stops at the next line end.
    start_call();
    set_page_length(6);
    caller_types("ns\r");
    out = shown_file(dir, "PAGES", lines);
    EXPECT_NE(out.find("line20\r\n"), std::string::npos);
    EXPECT_EQ(count_of(out, "More:"), 1u);

    start_call();
    line_counter = 9000;
    out = shown_file(dir, "PAGES", lines);
    EXPECT_EQ(out, "");
    EXPECT_EQ(line_counter, 9000);
}

const char help_file[] =
    "Help intro\r\n"
    "~\r\n"
    ":DOORS\r\n"
    "About doors\r\n"
    "~\r\n"
    ":DOORS GAMES\r\n"
    "About door games\r\n"
    "~~\r\n"
    ":FILES\r\n"
    "About files\r\n"
    "~~\r\n";

TEST(DisplayHelp, TopicPathFromTheCommandLine) {
    scratch_dir dir;
    dir.write("HELP", help_file);
    start_call();
    command_line = "DOORS GAMES";
    caller_types("\r\r");  // Enter at the pause, Enter at the topic prompt
    display_help("HELP");
    std::string out = sent();
    size_t games = out.find("About door games");
    size_t pause = out.find("Press (Enter) to continue:");
    size_t intro = out.find("Help intro");
    ASSERT_NE(games, std::string::npos) << out;
    EXPECT_LT(games, pause);
    EXPECT_LT(pause, intro);
    EXPECT_NE(out.find("Topic: (Enter)=none? ", intro), std::string::npos);
    EXPECT_EQ(out.find("About doors"), std::string::npos);
}

TEST(DisplayHelp, TopicsChosenAtThePrompts) {
    scratch_dir dir;
    dir.write("HELP", help_file);
    start_call();
    caller_types("doors\rgames\r\r\r");
    display_help("HELP");
    std::string out = sent();
    size_t doors = out.find("About doors");
    size_t sub = out.find("[DOORS] Subtopic: (Enter)=none? ");
    size_t games = out.find("About door games");
    ASSERT_NE(doors, std::string::npos) << out;
    EXPECT_LT(doors, sub);
    EXPECT_LT(sub, games);
    EXPECT_EQ(count_of(out, "Help intro"), 2u);
    EXPECT_TRUE(command_line.empty());
}

TEST(DisplayHelp, MissingTopicShowsTheWholeFile) {
    scratch_dir dir;
    dir.write("HELP", help_file);
    start_call();
    command_line = "NOPE";
    caller_types("\r");
    display_help("HELP");
    std::string out = sent();
    size_t sorry = out.find("Sorry, help topic not available.\r\n");
    ASSERT_NE(sorry, std::string::npos) << out;
    EXPECT_GT(out.find("Help intro"), sorry);
    EXPECT_EQ(out.find("About"), std::string::npos);  // Enter at the first prompt ends it

    // A help file whose headers never match and that has no prompts at all.
    dir.write("NOHEAD", "just text\r\nmore text");
    start_call();
    command_line = "X";
    display_help("NOHEAD");
    EXPECT_NE(sent().find("Sorry, help topic not available.\r\njust text\r\nmore text"), std::string::npos);
}

TEST(DisplayHelp, PromptsOnALastLineWithoutLineEnd) {
    scratch_dir dir;
    dir.write("HELP", "intro\r\n:A\r\ntopic a\r\n~");
    start_call();
    caller_types("a\r\r");
    display_help("HELP");
    std::string out = sent();
    EXPECT_EQ(out.find("Sorry"), std::string::npos) << out;
    EXPECT_EQ(count_of(out, "topic a"), 2u);
    EXPECT_NE(out.find("[A] Subtopic:"), std::string::npos);

    // The call ending at a pause or prompt ends the display instead of going round again.
    for (const char* bytes : {"~~", "~", "x\r\n~~"}) {
        SCOPED_TRACE(bytes);
        dir.write("LOOP", bytes);
        start_call();
        caller.system_settings.keyboard_timeout = 1;
        caller_types("q\r");
        display_help("LOOP");
        EXPECT_TRUE(caller.end_of_call);
    }
}

TEST(DisplayHelp, HelpFileDirectiveSwitchesMode) {
    scratch_dir dir;
    start_call();
    caller_types("\r");
    std::string out = shown_file(dir, "SWITCH", "before\r\n$HELPFILE$\r\n:HIDDEN\r\nshown\r\n~\r\nnever\r\n");
    EXPECT_NE(out.find("before\r\n\r\n\r\nshown\r\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Topic:"), std::string::npos);
    EXPECT_EQ(out.find("never"), std::string::npos);
}

TEST(DisplayRequest, CheckedAgainstTheFile) {
    scratch_dir dir;
    dir.write("BULLET", "bulletin\r\n");
    start_call();
    use_empty_security_list(dir);
    display_request("BULLET");
    EXPECT_NE(sent().find("bulletin"), std::string::npos);
    start_call();
    use_empty_security_list(dir);
    display_request("ABSENT");
    EXPECT_NE(sent().find("Rejected DISP request: ABSENT"), std::string::npos);
}

}  // namespace

namespace {

// Random files built from the pieces that steer the display, with random answers typed:
// every display ends (the keyboard time-out ends a wait that gets no more keys).
TEST(DisplayFile, RandomFilesAlwaysEnd) {
    const char* const pieces[] = {"\r\n", "\n", ":", ":A", ":A B", "~", "~~", "$NOMACS$", "$HELPFILE$",
                                  "@X", "@X1", "@X1F", "@XFF", "@X00", "$RED$", "$", "\x1b[", "\x1a",
                                  "" /* a NUL, put in below */, "text", "A", "\xff", ";"};
    const char* const answers[] = {"\r", "a\r", "a b\r", "n\r", "ns\r", "?\r", "f\r", "x\r"};
    std::mt19937 random(12345);
    scratch_dir dir;
    for (int round = 0; round < 400; round++) {
        SCOPED_TRACE(round);
        std::string bytes;
        int count = int(random() % 60);
        for (int i = 0; i < count; i++) {
            size_t which = random() % std::size(pieces);
            bytes += which == 18 ? std::string(1, '\0') : std::string(pieces[which]);
            if (random() % 8 == 0) bytes += std::string(random() % 300, 'w');
        }
        start_call();
        caller.graphics = random() % 2;
        caller.system_settings.keyboard_timeout = 1;
        set_page_length(random() % 2 ? 6 : 0);
        for (int i = 0; i < 4; i++) caller_types(answers[random() % std::size(answers)]);
        command_line = random() % 2 ? "A" : "";
        dir.write("FUZZ", bytes);
        display_mode mode = display_mode(random() % 3);
        display_file("FUZZ", mode);
        EXPECT_LE(clock_seconds(), 10 * 3600 + 5 * 60);  // ended within minutes of fake time
    }
}

}  // namespace
