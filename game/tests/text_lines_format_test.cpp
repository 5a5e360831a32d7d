// The lines of a DOS text file: line ends, Ctrl-Z and the 255-character cut, and the same
// lines when the contents come block by block, cut anywhere.
#include "game/text_lines_format.h"

#include <gtest/gtest.h>

#include <string>

TEST(TextLines, LinesEndAtCrLfAndCtrlZ) {
    auto lines = split_text_lines("one\r\ntwo\nthree\r\r\n" + std::string(300, 'x') + "\r\nlast" + "\x1a" + "gone\r\n");
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "one");
    EXPECT_EQ(lines[1], "two");
    EXPECT_EQ(lines[2], "three");
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines[4].size(), 255);
    EXPECT_EQ(lines[5], "last");
    EXPECT_TRUE(split_text_lines("").empty());
    EXPECT_EQ(split_text_lines("\r\n").size(), 1u);
}

// Every cut of the contents into blocks of one size gives the lines of the whole.
TEST(TextLines, BlocksCutAnywhereGiveTheLinesOfTheWhole) {
    const std::string contents[] = {
        "one\r\ntwo\nthree\r\r\nfour\n\rfive\r",
        "a\r\n" + std::string(300, 'x') + "\r\n" + std::string(255, 'y') + "z\nend",
        "before\r\x1a" "after\r\n",
        "kept\x1a",
        "\r\n\n\r\r\n",
    };
    for (const std::string& whole : contents) {
        std::vector<cstr<255>> expected = split_text_lines(whole);
        for (size_t block = 1; block <= whole.size(); block++) {
            SCOPED_TRACE("blocks of " + std::to_string(block) + " of " + std::to_string(whole.size()));
            text_line_reader reader;
            std::vector<cstr<255>> got;
            cstr<255> line;
            for (size_t start = 0; start < whole.size() && !reader.ended; start += block) {
                std::string_view data = std::string_view(whole).substr(start, block);
                size_t at = 0;
                while (next_text_line(reader, data, at, line)) got.push_back(line);
            }
            if (last_text_line(reader, line)) got.push_back(line);
            ASSERT_EQ(got.size(), expected.size());
            for (size_t i = 0; i < got.size(); i++) EXPECT_EQ(got[i], expected[i]) << i;
        }
    }
}
