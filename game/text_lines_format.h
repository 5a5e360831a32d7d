// The lines of a DOS text file as the door and the sysop tools read them (RZ.CNF, the question
// lists): CR LF, LF or CR line ends, Ctrl-Z ending the file, lines of 255 characters.
#pragma once
#include <cstddef>
#include <string_view>
#include <vector>

#include "lintel/support/counted_string.h"

// The lines of a DOS text file's contents, as the door's text files read them: a line ends at
// CR LF, LF or CR; a Ctrl-Z or the end of the data ends the file; characters past 255 are
// skipped with the rest of their line. A last line without a line end still counts.
std::vector<cstr<255>> split_text_lines(std::string_view data);

// The same lines taken from the file's contents block by block, so that a file of any length
// is read in constant memory; a line or a CR LF may be cut between two blocks.
struct text_line_reader {
    cstr<255> line;         // the line read so far
    bool has_text = false;  // characters since the last line end
    bool after_cr = false;  // the last line end was a CR: an LF right after it belongs to it
    bool ended = false;     // a Ctrl-Z ended the file: nothing after it is read
};

// The next complete line of the block from position at on (at moves past it); false when
// the block is used up, its unfinished line kept in the reader for the next block.
bool next_text_line(text_line_reader& reader, std::string_view block, size_t& at, cstr<255>& line);
// After the last block: the last line when it had no line end.
bool last_text_line(text_line_reader& reader, cstr<255>& line);
