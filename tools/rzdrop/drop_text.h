// Texts between a host, which writes and logs UTF-8 today, and the door, whose letters are
// code page 437: a drop file's values made fit for the door, rzdrop's messages for the log.
#pragma once
#include <string>
#include <string_view>

// A value of a drop file as the door takes it: control codes (0-31, 127) blanked, blanks
// around it trimmed, and a text that is valid UTF-8 with a character beyond ASCII turned
// into code page 437 (a character code page 437 lacks becomes '?'). Any other text is taken
// as code page 437 already.
std::string drop_door_text(std::string_view raw);

// A line for standard error: a text that is valid UTF-8 stays as it is (host paths are), any
// other is code page 437 and goes out as UTF-8; control codes become '?', so that one message
// is one line of valid UTF-8 in the host's log.
std::string drop_log_text(std::string_view text);
