// The game's text operations: centring a screen line, the 40-character upper-casing of
// answers, clues and settings, and the centred colour line every game screen is made of.
#pragma once
#include <string_view>

#include "lintel/support/counted_string.h"

// Width every centred line of the game uses.
constexpr int screen_width = 79;

// Cuts the text to the width, then puts (width - length) div 2 blanks in front of it.
void centre_text(cstr<255>& text, int width);

// A copy cut to its first 40 characters with a to z turned into A to Z.
cstr<40> upper_text(std::string_view text);

// The text centred to 79 columns with the colour macro in front, sent with put_macro_line.
void put_centred_line(std::string_view colour_macro, std::string_view text);
