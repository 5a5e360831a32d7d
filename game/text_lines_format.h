// The lines of a DOS text file as the door and the sysop tools read them (RZ.CNF, the question
// lists): CR LF, LF or CR line ends, Ctrl-Z ending the file, lines of 255 characters.
#pragma once
#include <string_view>
#include <vector>

#include "lintel/support/counted_string.h"

// The lines of a DOS text file's contents, as the door's text files read them: a line ends at
// CR LF, LF or CR; a Ctrl-Z or the end of the data ends the file; characters past 255 are
// skipped with the rest of their line. A last line without a line end still counts.
std::vector<cstr<255>> split_text_lines(std::string_view data);
