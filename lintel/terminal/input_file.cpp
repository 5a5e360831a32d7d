// Input from a file (Alt-I): the file named at the prompt feeds get_key until its end.
#include "lintel/terminal/input_file.h"

#include "lintel/support/dos_file.h"
#include "lintel/support/kit_text_file.h"
#include "lintel/support/text_edit.h"
#include "lintel/terminal/line_input.h"
#include "lintel/terminal/more_prompt.h"
#include "lintel/terminal/output.h"

bool input_file_open = false;
static kit_text_file input_file;

void reset_input_file() {
    if (text_is_open(input_file)) text_close(input_file);
    input_file = kit_text_file{};
    input_file_open = false;
}

void input_from_file() {
    if (input_file_open) {
        text_close(input_file);
        input_file_open = false;
        return;
    }
    put_newline();
    ask_command("Input from what file:", "(Enter)=none? ");
    cstr<255> name(command_line);
    trim_left(name);
    trim_right(name);
    if (!name.empty() && dos_exists(name)) {
        input_file = kit_text_file{};
        text_assign(input_file, name);
        input_file_open = text_reset(input_file) == 0;
    }
    command_line.clear();
}

bool input_file_next_char(uint8_t& ch) {
    if (!input_file_open) return false;
    if (text_eof(input_file)) {
        text_close(input_file);
        input_file_open = false;
        return false;
    }
    ch = text_read_char(input_file);
    return true;
}
