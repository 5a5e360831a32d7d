// The ANSI parser: splits the local screen's output into runs of plain text and finished
// escape sequences (ESC, one character skipped unread, numeric parameters, a final letter).
// It only parses; local_console applies what it finds to the screen record.
#pragma once
#include <cstdint>
#include <string_view>

constexpr int ansi_max_params = 10;

// A finished sequence: its letter and parameters (those not given read as 1).
struct ansi_command {
    char letter = 0;
    int param_count = 0;
    int params[ansi_max_params] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
};

// The parser's carried state: a sequence can span several pieces of output.
struct ansi_parser {
    bool in_sequence = false;
    bool skip_next = false;  // the character right after ESC is skipped unread
    ansi_command command;
    uint8_t accumulator = 0;
    bool digit_seen = false;
};

// What the parser hands on, in the order of the text.
struct ansi_actions {
    void (*plain)(std::string_view text);
    void (*command)(const ansi_command& command);
};

void ansi_parse(ansi_parser& parser, std::string_view text, const ansi_actions& actions);
