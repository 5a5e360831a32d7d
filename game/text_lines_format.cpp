// split_text_lines: a DOS text file's contents cut into its lines.
#include "game/text_lines_format.h"

std::vector<cstr<255>> split_text_lines(std::string_view data) {
    size_t end = data.find(char(26));
    if (end != std::string_view::npos) data = data.substr(0, end);
    std::vector<cstr<255>> lines;
    size_t pos = 0;
    while (pos < data.size()) {
        size_t stop = data.find_first_of("\r\n", pos);
        if (stop == std::string_view::npos) stop = data.size();
        lines.emplace_back(data.substr(pos, stop - pos));
        pos = stop;
        if (pos < data.size() && data[pos] == '\r') pos++;
        if (pos < data.size() && data[pos] == '\n' && (pos == stop || data[pos - 1] == '\r')) pos++;
    }
    return lines;
}
