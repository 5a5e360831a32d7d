// Colour numbers and PC colour codes turned into ANSI SGR sequences: the colour table, the two
// @X nibble tables, sgr_sequence, ansi_color and its fixed-index entry points, x_color_code.
#pragma once
#include <string_view>

#include "lintel/support/counted_string.h"

// SGR parameters of $DEFAULT$ (entry 0, replaced at start-up by PCBOARD.DAT's default colour)
// and of $RED$ .. $GRAY$ (entries 1 to 8).
extern cstr<12> color_table[9];

// color_table to its initial texts.
void reset_colors();

// ESC "[" + parameters + "m", or empty with graphics off; also stored in last_color.
cstr<30> sgr_sequence(std::string_view parameters);
// sgr_sequence of color_table[index]; empty for an index outside 0..8.
cstr<20> ansi_color(int index);
cstr<20> ansi_red();
cstr<20> ansi_green();
cstr<20> ansi_yellow();
cstr<20> ansi_blue();
cstr<20> ansi_magenta();
cstr<20> ansi_cyan();
cstr<20> ansi_white();
cstr<20> ansi_gray();
// The sequence of a code "@X" + background digit + foreground digit; empty when invalid or cut
// short. @X00 remembers the local screen's attribute, @XFF gives it back.
cstr<30> x_color_code(std::string_view code);
