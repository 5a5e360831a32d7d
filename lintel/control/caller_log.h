// PCBoard's caller log (62-character lines, CR LF) and its printer copy.
#pragma once
#include <string_view>

void log_line(std::string_view text);
void log_message(std::string_view text, bool show);
void print_text(std::string_view text);
