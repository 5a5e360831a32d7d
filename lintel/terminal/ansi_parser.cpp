// The ANSI parser's state machine: plain text between escapes is handed on as whole runs;
// numbers wrap at 256 and parameters beyond the tenth are ignored, as ANSI.SYS does.
#include "lintel/terminal/ansi_parser.h"

namespace {

void start_sequence(ansi_parser& p) {
    p.command = ansi_command{};
    p.accumulator = 0;
    p.digit_seen = false;
    p.in_sequence = true;
    p.skip_next = true;
}

// Feeds one character of an open sequence; true when it finished the sequence.
bool parse_char(ansi_parser& p, uint8_t c) {
    if (p.skip_next) {
        p.skip_next = false;
        return false;
    }
    ansi_command& cmd = p.command;
    if (c >= '0' && c <= '9') {
        p.accumulator = uint8_t(p.accumulator * 10 + (c - '0'));  // numbers wrap at 256
        p.digit_seen = true;
    } else if (c == ';') {
        if (cmd.param_count < ansi_max_params) {
            cmd.param_count++;
            if (p.digit_seen) cmd.params[cmd.param_count - 1] = p.accumulator;
        }
        p.digit_seen = false;
        p.accumulator = 0;
    } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
        if (cmd.param_count < ansi_max_params && p.digit_seen) cmd.params[cmd.param_count++] = p.accumulator;
        cmd.letter = char(c);
        p.in_sequence = false;
        return true;
    }
    return false;
}

}  // namespace

void ansi_parse(ansi_parser& p, std::string_view text, const ansi_actions& actions) {
    size_t i = 0;
    while (i < text.size()) {
        if (!p.in_sequence) {
            size_t esc = text.find('\x1b', i);
            if (esc == std::string_view::npos) {
                actions.plain(text.substr(i));
                return;
            }
            if (esc > i) actions.plain(text.substr(i, esc - i));
            start_sequence(p);
            i = esc + 1;
        }
        while (i < text.size() && p.in_sequence) {
            if (parse_char(p, uint8_t(text[i++]))) actions.command(p.command);
        }
    }
}
