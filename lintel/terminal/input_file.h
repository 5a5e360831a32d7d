// Input from a file (Alt-I): a text file whose characters get_key returns as keys.
#pragma once
#include <cstdint>

// A file is open and feeds get_key.
extern bool input_file_open;

// Alt-I: closes an open input file, or asks for a file name and opens it.
void input_from_file();
// The next character of the input file; at its end the file is closed, the flag
// cleared and false returned.
bool input_file_next_char(uint8_t& ch);

void reset_input_file();
