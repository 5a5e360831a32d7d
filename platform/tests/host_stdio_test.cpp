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
static bool terminal = false;
static bool collect(const char* data, size_t size) {
    written.append(data, size);
    return true;
}
static void nothing() {}
static bool is_terminal() { return terminal; }
static bool one_line(std::string& line) {
    line = "typed";
    return true;
}

TEST(HostStdio, ColoursAndClearsOnlyOnATerminal) {
    host_stdio = {one_line, collect, nothing, is_terminal, is_terminal};
    for (bool on_terminal : {false, true}) {
        terminal = on_terminal;
        written.clear();
        host_stdio_clear_screen();
        host_stdio_color(12);
        host_stdio_put("Hi");
        host_stdio_color(7);
        std::string line;
        host_stdio_get_line(line);
        host_stdio_finish();
        // Answers that no terminal echoed are shown with their line end.
        EXPECT_EQ(written, on_terminal ? "\x1b[2J\x1b[H\x1b[0;1;31mHi\x1b[0;37m\x1b[0m" : "Hityped\n");
    }
    reset_host_stdio();
}
