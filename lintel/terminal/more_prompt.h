// Paging and pauses: the "More:" prompt, the Enter prompt, prompts that read the
// caller's command line, and the LNTXMORE answer translation.
#pragma once
#include <string_view>

// True when the current output must stop; may show the More prompt.
bool more_check();
void pause_for_enter();
void auto_pause();
void force_more();
void show_prompt(std::string_view prompt, std::string_view suffix);
// Reads command_line (upper-cased); erase above 0 erases the prompt and answer.
void read_command_line(int erase);
void ask_command(std::string_view prompt, std::string_view suffix);
void ask_line(std::string_view prompt, std::string_view suffix);
void ask_optional(std::string_view prompt);
void translate_answer(std::string_view file_name);
