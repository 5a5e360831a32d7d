// PCBoard's caller log (62-character lines, CR LF) and its printer copy.
#pragma once
#include <string_view>

// Each line is copied to the host's log (standard error) unless copy_to_host_log is false:
// the fatal-error road writes its own report there.
void log_line(std::string_view text, bool copy_to_host_log = true);
void log_message(std::string_view text, bool show, bool copy_to_host_log = true);
void print_text(std::string_view text);
