// The colour table, the @X nibble tables and the SGR sequences made from them.
#include "lintel/terminal/colors.h"

#include "lintel/support/caller_record.h"
#include "lintel/terminal/local_console.h"
#include "lintel/terminal/output.h"
#include "lintel/terminal/screen_record.h"

cstr<12> color_table[9];

namespace {
// PC attribute nibbles 0..15 as SGR parameter texts (each at most 5 characters).
constexpr std::string_view x_foreground_table[16] = {
    ";30", ";34", ";32", ";36", ";31", ";35", ";33", "",
    ";1;30", ";1;34", ";1;32", ";1;36", ";1;31", ";1;35", ";1;33", ";1",
};
constexpr std::string_view x_background_table[16] = {
    "", ";44", ";42", ";46", ";41", ";45", ";43", ";47",
    ";5", ";5;44", ";5;42", ";5;46", ";5;41", ";5;45", ";5;43", ";5;47",
};

constexpr std::string_view initial_color_table[9] = {
    "0", "0;1;31", "0;1;32", "0;1;33", "0;1;34", "0;1;35", "0;1;36", "0;1;37", "0",
};
}

void reset_colors() {
    for (int i = 0; i < 9; i++) color_table[i] = initial_color_table[i];
}

cstr<30> sgr_sequence(std::string_view parameters) {
    cstr<30> sequence;
    if (caller.graphics) {
        sequence = "\x1b[";
        sequence.append(cstr<30>(parameters));
        sequence.append_char('m');
    }
    last_color = sequence;
    return sequence;
}

cstr<20> ansi_color(int index) {
    if (index < 0 || index > 8) return cstr<20>();
    return cstr<20>(sgr_sequence(color_table[index]));
}
cstr<20> ansi_red() { return ansi_color(1); }
cstr<20> ansi_green() { return ansi_color(2); }
cstr<20> ansi_yellow() { return ansi_color(3); }
cstr<20> ansi_blue() { return ansi_color(4); }
cstr<20> ansi_magenta() { return ansi_color(5); }
cstr<20> ansi_cyan() { return ansi_color(6); }
cstr<20> ansi_white() { return ansi_color(7); }
cstr<20> ansi_gray() { return ansi_color(8); }

namespace {
// "0".."9" give 0..9 and "A".."F" 10..15; anything else falls outside 0..15.
int x_digit_value(uint8_t c) {
    int value = int(c) - 48;
    if (value > 9) value -= 7;
    return value;
}
}  // namespace

cstr<30> x_color_code(std::string_view code) {
    if (code.size() < 4) return cstr<30>();
    int background = x_digit_value(uint8_t(code[2]));
    int foreground = x_digit_value(uint8_t(code[3]));
    if (background == 0 && foreground == 0) {
        remember_attribute();
        return cstr<30>();
    }
    if (background == 15 && foreground == 15) {
        foreground = current_screen().remembered_attribute & 0x0F;
        background = (current_screen().remembered_attribute >> 4) & 0x0F;
    }
    if (foreground < 0 || foreground > 15 || background < 0 || background > 15) return cstr<30>();
    cstr<30> parameters("0");
    parameters.append(x_foreground_table[foreground]);
    parameters.append(x_background_table[background]);
    return sgr_sequence(parameters);
}
