// Standard input lines for the tools and the console colours that only a terminal gets.
#include "platform/host_stdio.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

TEST(HostStdio, ReadsWholeLinesWithoutTheirEnds) {
    std::filesystem::path input = std::filesystem::temp_directory_path() / "host_stdio_test_input";
    std::ofstream(input, std::ios::binary) << "first\r\nsecond\n\nlast without end";
    ASSERT_NE(std::freopen(input.c_str(), "rb", stdin), nullptr);
    reset_host_stdio();
    std::string line;
    const char* expected[] = {"first", "second", "", "last without end"};
    for (const char* text : expected) {
        ASSERT_TRUE(host_stdio.read_line(line));
        EXPECT_EQ(line, text);
    }
    EXPECT_FALSE(host_stdio.read_line(line));
    EXPECT_FALSE(host_stdio.read_line(line));  // stays at the end
    std::filesystem::remove(input);
}

static std::string written;
static bool output_terminal = false;
static bool input_terminal = false;
static bool collect(const char* data, size_t size) {
    written.append(data, size);
    return true;
}
static void nothing() {}
static bool is_output_terminal() { return output_terminal; }
static bool is_input_terminal() { return input_terminal; }
static bool one_line(std::string& line) {
    line = "typed";
    return true;
}

TEST(HostStdio, ColoursClearsAndEchoOnlyOnATerminal) {
    host_stdio = {one_line, collect, nothing, is_output_terminal, is_input_terminal};
    const struct {
        bool output_terminal, input_terminal;
        const char* expected;
    } cases[] = {
        // A script reading the output gets the program's texts alone, never its own answers.
        {false, false, "Hi"},
        {false, true, "Hi"},
        // The terminal echoed what was typed; piped answers are shown as if typed.
        {true, true, "\x1b[2J\x1b[H\x1b[0;1;31mHi\x1b[0;37m\x1b[0m"},
        {true, false, "\x1b[2J\x1b[H\x1b[0;1;31mHi\x1b[0;37mtyped\n\x1b[0m"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("output terminal ") + (c.output_terminal ? "yes" : "no") + ", input terminal " +
                     (c.input_terminal ? "yes" : "no"));
        output_terminal = c.output_terminal;
        input_terminal = c.input_terminal;
        written.clear();
        host_stdio_clear_screen();
        host_stdio_color(12);
        host_stdio_put("Hi");
        host_stdio_color(7);
        std::string line;
        EXPECT_TRUE(host_stdio_get_line(line));
        EXPECT_EQ(line, "typed");
        host_stdio_finish();
        EXPECT_EQ(written, c.expected);
    }
    reset_host_stdio();
}
