// Paging and pauses: more_check, the Enter prompt, command-line prompts and the
// answer translation files.
#include "lintel/terminal/more_prompt.h"

bool more_check() { return false; }
void pause_for_enter() {}
void auto_pause() {}
void force_more() {}
void show_prompt(std::string_view, std::string_view) {}
void read_command_line(int) {}
void ask_command(std::string_view, std::string_view) {}
void ask_line(std::string_view, std::string_view) {}
void ask_optional(std::string_view) {}
void translate_answer(std::string_view) {}
