// rzdrop --ask-name: the caller's name asked on the caller's own line before the door runs,
// for a host that has no name of its own to give (a plain listener such as scripts/serve).
#pragma once
#include <string>
#include <string_view>

// How long a caller has to give a name.
constexpr int drop_name_wait_ms = 120000;
// The longest name taken: the door's 25-character name field.
constexpr int drop_name_max_chars = 25;

// Opens COM1 as asking_setting says, sends the prompt, and reads a name with echo until
// Enter (CR, CR LF, CR NUL or a lone LF); BS and DEL rub out, other control codes and
// escape sequences (a cursor key) are dropped, at most drop_name_max_chars are kept.
// *name gets the answer (empty for Enter alone) and *terminal what the line found out about
// the caller's terminal at open ("terminal utf-8, 80x24, xterm-256color"; empty when
// nothing), which also goes to standard error when that is neither the line nor a console.
// False when no Enter came: the caller left, a hang-up or terminate arrived,
// drop_name_wait_ms passed, or the line would not open; *why says which.
bool drop_ask_name(std::string_view asking_setting, std::string_view prompt, std::string* name,
                   std::string* terminal, std::string* why);
