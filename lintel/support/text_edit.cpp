// Width, case, search and the bounded replace of counted strings.
#include "lintel/support/text_edit.h"

std::string blank_controls(std::string_view text) {
    std::string shown(text);
    for (char& c : shown)
        if (uint8_t(c) < 32 || uint8_t(c) == 127) c = ' ';
    return shown;
}

cstr<80> fixed_width(std::string_view text, int width) {
    if (width < 0) width = 0;
    if (width > 80) width = 80;
    cstr<80> out(text);
    while (out.size() < width) out.append_char(' ');
    out.cut(width);
    return out;
}

cstr<255> upper_text_of(std::string_view text) {
    cstr<255> out(text);
    upper_case(out);
    return out;
}

int char_position(char c, std::string_view text) {
    for (size_t i = 0; i < text.size(); i++)
        if (text[i] == c) return int(i) + 1;
    return 0;
}

void replace_all_in(cstr<255>& text, std::string_view pattern, std::string_view replacement) {
    cstr<128> what(pattern), with(replacement);
    if (what.empty()) return;
    for (int done = 0; done < replace_all_limit; done++) {
        int at = text.find1(what);
        if (at == 0) return;
        cstr<255> next = text.substr1(1, at - 1);
        next.append(with);
        next.append(text.substr1(at + what.size(), text.size()));
        text = next;
    }
}
