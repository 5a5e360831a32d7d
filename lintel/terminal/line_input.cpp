// Keyboard and line input: get_key's wait loop, the line editor, and the words of
// the caller's command line.
#include "lintel/terminal/line_input.h"

cstr<255> command_line;
cstr<255> command_word;
int16_t command_value = 0;
bool key_from_remote = false;

void reset_line_input() {
    command_line.clear();
    command_word.clear();
    command_value = 0;
    key_from_remote = false;
}

uint8_t get_key() { return key_call_ended; }
void edit_line(cstr<255>& text, int, bool) { (void)text; }
void read_line(cstr<255>& text, int max_length) {
    text.clear();
    edit_line(text, max_length, true);
}
void input_filter(uint8_t&) {}
cstr<128> split_word(cstr<255>& text) {
    cstr<128> w(text);
    text.clear();
    return w;
}
void next_command_word() {}
void unget_command_word() {}
void force_prompt_redisplay() {}
