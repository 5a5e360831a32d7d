// The caller's line as rzdrop hands it to the door: the LINTEL_COMn values it composes from
// the drop file, the host's setting and the sysop's --line options, checked as the line
// itself checks them.
#pragma once
#include <string>
#include <string_view>

// The value of a LINTEL_COMn for the door: the setting, the sysop's extra options after it,
// and auto unless utf-8, cp437 or auto is among them already.
std::string drop_line_value(std::string_view setting, std::string_view extra);
// False with a one-line reason when the --line options are none the line takes.
bool drop_line_options_valid(std::string_view extra, std::string* error);

// The line the name is asked on: the door's line, with a telnet line negotiating (nobody
// has spoken yet, so the client is asked for character mode, its window and terminal type
// first).
std::string drop_asking_setting(std::string_view door_setting);
// The door's line after the name was asked: a telnet line passive, since the client has
// answered the negotiation once already and would not answer it again; and auto replaced by
// the charset the asking line found (`terminal` as host_line names it: "terminal utf-8, ...",
// "terminal cp437 (no answer)"), so that the terminal is asked once.
std::string drop_setting_after_asking(std::string_view door_setting, std::string_view terminal);
