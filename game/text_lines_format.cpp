// The lines of a DOS text file's contents, whole or block by block.
#include "game/text_lines_format.h"

#include "lintel/support/char_codes.h"

// What ends a line or the file.
static constexpr char line_stop_chars[] = {'\r', '\n', char(ctrl_z)};
static constexpr std::string_view line_stops(line_stop_chars, sizeof line_stop_chars);

bool next_text_line(text_line_reader& reader, std::string_view block, size_t& at, cstr<255>& line) {
    while (at < block.size() && !reader.ended) {
        if (reader.after_cr) {
            reader.after_cr = false;
            if (block[at] == '\n') {
                at++;
                continue;
            }
        }
        size_t stop = block.find_first_of(line_stops, at);
        if (stop == std::string_view::npos) stop = block.size();
        if (stop > at) {
            reader.line.append(block.substr(at, stop - at));
            reader.has_text = true;
        }
        at = stop;
        if (at == block.size()) return false;
        char end = block[at++];
        if (end == char(ctrl_z)) {
            reader.ended = true;
            return false;
        }
        reader.after_cr = end == '\r';
        line = reader.line;
        reader.line.clear();
        reader.has_text = false;
        return true;
    }
    at = block.size();
    return false;
}

bool last_text_line(text_line_reader& reader, cstr<255>& line) {
    if (!reader.has_text) return false;
    line = reader.line;
    reader.line.clear();
    reader.has_text = false;
    return true;
}

std::vector<cstr<255>> split_text_lines(std::string_view data) {
    std::vector<cstr<255>> lines;
    text_line_reader reader;
    cstr<255> line;
    size_t at = 0;
    while (next_text_line(reader, data, at, line)) lines.push_back(line);
    if (last_text_line(reader, line)) lines.push_back(line);
    return lines;
}
