// centre_text, upper_text and the centred colour line.
#include "game/game_text.h"

#include "lintel/terminal/output.h"

void centre_text(cstr<255>& text, int width) {
    text.cut(width);
    int lead = (width - text.size()) / 2;
    if (lead <= 0) return;
    cstr<255> blanks;
    for (int i = 0; i < lead; i++) blanks.append_char(' ');
    text.insert1(1, blanks);
}

cstr<40> upper_text(std::string_view text) {
    cstr<40> out(text);
    for (int i = 1; i <= out.size(); i++) {
        uint8_t c = out.at1(i);
        if (c >= 'a' && c <= 'z') out.set_at1(i, char(c - 32));
    }
    return out;
}

void put_centred_line(std::string_view colour_macro, std::string_view text) {
    cstr<255> centred(text);
    centre_text(centred, screen_width);
    cstr<255> line(colour_macro);
    line.append(centred);
    put_macro_line(line);
}
