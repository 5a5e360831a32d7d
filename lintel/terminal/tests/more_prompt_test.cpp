// The More and Enter prompts, the non-stop suffixes and the LNTXMORE translation against a
// scripted caller.
#include <gtest/gtest.h>

#include "lintel/terminal/debug_log.h"
#include "lintel/terminal/more_prompt.h"
#include "lintel/terminal/screen_record.h"
#include "tests/support/kit_fixture.h"

using namespace kit_test;

namespace {

constexpr std::string_view more_prompt = "More:";

// Puts lines as a display loop does until more_check says stop; the number of lines put.
int page_through(int lines) {
    for (int i = 1; i <= lines; i++) {
        if (more_check()) return i - 1;
        put_line("line " + std::to_string(i));
    }
    return lines;
}

TEST(MoreCheck, PromptsOnceThePageIsFull) {
    const struct { int page_length; int prompts_in_60_lines; } cases[] = {
        {24, 2}, {6, 9}, {5, 0}, {0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page_length);
        start_call();
        set_page_length(c.page_length);
        caller_types(std::string(20, '\r'));
        EXPECT_EQ(page_through(60), 60);
        EXPECT_EQ(count_of(sent(), more_prompt), size_t(c.prompts_in_60_lines));
    }
    // With page length 24 the first prompt comes right after line 24.
    start_call();
    set_page_length(24);
    caller_types("\r");
    page_through(25);
    std::string out = sent();
    size_t prompt = out.find(more_prompt);
    ASSERT_NE(prompt, std::string::npos);
    EXPECT_NE(out.rfind("line 24\r\n", prompt), std::string::npos);
    EXPECT_EQ(out.find("line 25"), out.find("line 25", prompt));
}

TEST(MoreCheck, Answers) {
    const struct {
        const char* answer;
        bool stop;
        int16_t counter_after;
        const char* command_line_after;
        int prompts;
    } cases[] = {
        {"", false, 1, "", 1},
        {"y", false, 1, "", 1},
        {"YES", false, 1, "", 1},
        {"n", true, 1000, "", 1},
        {"ns", false, -30000, "", 1},
        {"NS", false, -30000, "", 1},
        {"n s", true, 1000, "S", 1},
        {"x", true, 1000, "X", 1},
        {"x y z", true, 1000, "X Y Z", 1},
        {"f\ry", false, 1, "", 2},
        {"?\r", false, 1, "", 2},  // help file missing: asked again
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        start_call();
        set_page_length(10);
        command_line = "SAVED";
        command_word = "WORD";
        line_counter = 11;
        caller_types(std::string(c.answer) + "\r");
        EXPECT_EQ(more_check(), c.stop);
        EXPECT_EQ(line_counter, c.counter_after);
        EXPECT_EQ(count_of(sent(), more_prompt), size_t(c.prompts));
        EXPECT_EQ(command_word, "WORD");
        EXPECT_EQ(command_line, *c.command_line_after ? c.command_line_after : "SAVED");
        EXPECT_EQ(more_check(), c.stop);  // a stop holds until the next command word
    }
}

TEST(MoreCheck, PromptTextsAndColourPutBack) {
    start_call();
    caller.graphics = true;
    set_page_length(10);
    line_counter = 11;
    caller_types("\r");
    last_color = "\x1b[0;1;31m";
    caller.input_error_count = 3;
    EXPECT_FALSE(more_check());
    std::string out = sent();
    EXPECT_NE(out.find("(\x1b[0;1;31m"), std::string::npos);  // the time left, in red
    EXPECT_NE(out.find("More: \x1b[0;1;32m(Enter) or (Y)es, (N)o, (NS)non-stop? "), std::string::npos);
    EXPECT_TRUE(out.ends_with("\r\x1b[K\x1b[0m\x1b[0;1;31m"));  // erased, then the colour again
    EXPECT_NE(out.find("\r\x1b[K"), std::string::npos);
    EXPECT_EQ(caller.input_error_count, 3);

    // An empty saved colour sends nothing after the erase.
    start_call();
    caller.graphics = true;
    caller.run_mode = 'K';  // no time left shown
    set_page_length(10);
    line_counter = 11;
    caller_types("\r");
    EXPECT_FALSE(more_check());
    out = sent();
    EXPECT_EQ(out.find("left"), std::string::npos);
    EXPECT_TRUE(out.ends_with("\r\x1b[K\x1b[0m"));
}

TEST(MoreCheck, NoPauseModeAndStops) {
    start_call();
    caller.no_pause_mode = true;
    set_page_length(10);
    line_counter = 500;
    EXPECT_FALSE(more_check());
    line_counter = 2000;
    EXPECT_TRUE(more_check());
    line_counter = 5;
    caller.end_of_call = true;
    EXPECT_TRUE(more_check());
    EXPECT_EQ(count_of(sent(), more_prompt), 0u);
}

// Without paging, counting alone must not carry the counter into the stopped range
// (a stop after 999 lines) or on into a pending abort (a "^K" nobody typed).
TEST(MoreCheck, UnpagedDisplaysRunToTheirEnd) {
    const struct {
        int page_length;
        bool no_pause;
    } cases[] = {{5, false}, {0, false}, {24, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page_length);
        start_call();
        set_page_length(c.page_length);
        caller.no_pause_mode = c.no_pause;
        EXPECT_EQ(page_through(17000), 17000);
        EXPECT_EQ(line_counter, 999);
        EXPECT_EQ(sent().find("^K"), std::string::npos);
        EXPECT_EQ(count_of(sent(), more_prompt), 0u);
    }
}

// The log-off display runs after the call ended; a Ctrl-K still stops it.
TEST(MoreCheck, LogOffDisplayGoesOnAfterTheCallEnded) {
    start_call();
    caller.end_of_call = true;
    log_off_display = true;
    line_counter = -10000;
    EXPECT_FALSE(more_check());
    line_counter = 9000;
    EXPECT_TRUE(more_check());
    log_off_display = false;
    line_counter = -10000;
    EXPECT_TRUE(more_check());
}

TEST(MoreCheck, TwentyBadAnswersEndTheCall) {
    start_call();
    set_page_length(10);
    line_counter = 11;
    std::string answers;
    for (int i = 0; i < 25; i++) answers += "F\r";
    caller_types(answers);
    EXPECT_TRUE(more_check());
    EXPECT_TRUE(caller.end_of_call);
    EXPECT_EQ(count_of(sent(), more_prompt), 20u);
    EXPECT_NE(sent().find("Excessive Input Errors!"), std::string::npos);
}

TEST(MoreCheck, CallEndingAtThePromptStops) {
    start_call();
    set_page_length(10);
    line_counter = 11;
    fake_line.carrier = false;
    EXPECT_TRUE(more_check());
    EXPECT_TRUE(caller.end_of_call);
}

TEST(MoreCheck, LocalCursorRowResynchronises) {
    start_call();
    set_page_length(24);
    line_counter = 3;
    local_goto(1, 20);
    current_screen().resync = true;
    EXPECT_FALSE(more_check());
    EXPECT_EQ(line_counter, 21);
}

TEST(ReadCommandLine, NonStopSuffixAndUpperCase) {
    const struct { const char* typed; const char* line; bool non_stop; } cases[] = {
        {"hello;ns", "HELLO", true},
        {"a b NS", "A B", true},
        {"ns", "NS", false},
        {"a ns b", "A NS B", false},
        {"x;nsy", "X;NSY", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        start_call();
        line_counter = 4;
        caller_types(std::string(c.typed) + "\r");
        read_command_line(0);
        EXPECT_EQ(command_line, c.line);
        EXPECT_EQ(line_counter, c.non_stop ? -30000 : 2);  // the editor's 1, then the line end
    }
}

TEST(PauseForEnter, PromptErasedWithOrWithoutGraphics) {
    start_call();
    caller.graphics = true;
    command_line = "OLD";
    caller_types("go on\r");
    pause_for_enter();
    std::string out = sent();
    EXPECT_NE(out.find("\x1b[0;1;33mPress (Enter) to continue: \x1b[0;1;32m"), std::string::npos);
    EXPECT_NE(out.find("n\x1b[0m\r\x1b[K"), std::string::npos);
    EXPECT_EQ(command_line, "GO ON");  // kept for a later prompt
    EXPECT_EQ(line_counter, 1);

    start_call();
    put_text("ab");
    forget_sent();
    caller_types("xyz\r");
    pause_for_enter();
    out = sent();
    // last_line (the CR LF's LF, the prompt and the answer) plus the answer again, in blanks.
    size_t width = std::string("\nPress (Enter) to continue: xyz").size() + 3;
    EXPECT_NE(out.find("xyz\r" + std::string(width, ' ') + "\r"), std::string::npos) << out;
}

TEST(AutoPause, OnlyWithOutputOnThePage) {
    const struct { int16_t counter; bool expert; bool no_pause; bool pauses; } cases[] = {
        {5, false, false, true}, {1, false, false, false}, {1000, false, false, false},
        {5, true, false, false}, {5, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.counter);
        start_call();
        caller.user_record[98] = c.expert ? 'Y' : 'N';
        caller.no_pause_mode = c.no_pause;
        line_counter = c.counter;
        caller_types("\r");
        auto_pause();
        EXPECT_EQ(sent().find("Press (Enter)") != std::string::npos, c.pauses);
    }
}

TEST(ForceMore, NextCheckPrompts) {
    start_call();
    set_page_length(20);
    current_screen().resync = true;
    force_more();
    EXPECT_EQ(line_counter, 21);
    EXPECT_FALSE(current_screen().resync);
    caller_types("\r");
    EXPECT_FALSE(more_check());
    EXPECT_EQ(count_of(sent(), more_prompt), 1u);
}

TEST(TranslateAnswer, LinesLevelsAndLanguage) {
    scratch_dir dir;
    dir.write("LNTXMORE",
              "; answers of the More prompt\r\n"
              "\r\n"
              "garbage\r\n"
              "100 Y NO\r\n"
              "0 Q N ; quit means no\r\n"
              "0 Y Y  SECOND THIRD\r\n"
              "0\r\n");
    dir.write("LNTXMORE.FR", "0 OUI Y\r\n");
    const struct {
        int16_t level;
        const char* language;
        const char* answer;
        const char* line_after;
    } cases[] = {
        {99, "", "Y REST", "Y  SECOND THIRD REST"},
        {100, "", "Y REST", "NO REST"},
        {10, "", "Q", "N"},
        {10, "", "QQ", "QQ"},
        {10, "", "", ""},
        {10, ".FR", "OUI", "Y"},
        {10, ".DE", "Q", "N"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        start_call();
        caller.security_level = c.level;
        caller.language = c.language;
        command_line = c.answer;
        translate_answer("LNTXMORE");
        EXPECT_EQ(command_line, c.line_after);
    }
    start_call();
    command_line = "Y";
    translate_answer("MISSING");
    EXPECT_EQ(command_line, "Y");

    // The debug log notes each translation.
    start_call();
    caller.debug_log_name = "DEBUG.OUT";
    open_debug_log();
    command_line = "Y REST";
    translate_answer("LNTXMORE");
    close_debug_log();
    std::ifstream log(dir.path / "DEBUG.OUT", std::ios::binary);
    std::string logged((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(logged.find("[xlat: from=Y to=Y  SECOND THIRD REST]\r\n"), std::string::npos) << logged;
}

TEST(TranslateAnswer, DisplayRequestThenStackedAnswers) {
    scratch_dir dir;
    dir.write("LNTXMORE", "0 Y DISP-NEWS N\r\n0 B DISP-NOFILE\r\n");
    dir.write("NEWS", "Today's news\r\n");
    start_call();
    use_empty_security_list(dir);
    command_line = "Y";
    translate_answer("LNTXMORE");
    EXPECT_NE(sent().find("Today's news"), std::string::npos);
    EXPECT_EQ(command_line, "N");

    start_call();
    use_empty_security_list(dir);
    command_line = "B";
    translate_answer("LNTXMORE");
    EXPECT_NE(sent().find("Rejected DISP request: NOFILE"), std::string::npos);
    EXPECT_EQ(command_line, "");
}

TEST(TranslateAnswer, AtTheMorePrompt) {
    scratch_dir dir;
    dir.write("LNTXMORE", "0 STOP N\r\n");
    start_call();
    set_page_length(10);
    line_counter = 11;
    caller_types("stop\r");
    EXPECT_TRUE(more_check());
    EXPECT_EQ(line_counter, 1000);
}

}  // namespace
