// Paging and pauses: more_check with its More prompt, the Enter prompt, the prompts
// that read the caller's command line, and the answer translation files.
#include "lintel/terminal/more_prompt.h"

#include "lintel/support/caller_record.h"
#include "lintel/support/dos_file.h"
#include "lintel/support/kit_text_file.h"
#include "lintel/support/number_text.h"
#include "lintel/support/pcboard_files.h"
#include "lintel/support/pcboard_layout.h"
#include "lintel/support/readbas.h"
#include "lintel/support/text_edit.h"
#include "lintel/terminal/debug_log.h"
#include "lintel/terminal/display_file.h"
#include "lintel/terminal/line_input.h"
#include "lintel/terminal/local_console.h"
#include "lintel/terminal/output.h"
#include "lintel/terminal/screen_record.h"
#include "lintel/terminal/time_limits.h"

namespace {

constexpr std::string_view more_prompt_text = "More:";
constexpr std::string_view more_prompt_suffix = "(Enter) or (Y)es, (N)o, (NS)non-stop? ";
constexpr std::string_view enter_prompt_text = "Press (Enter) to continue:";
constexpr std::string_view optional_suffix = "(Enter)=none? ";
constexpr std::string_view more_translation_file = "LNTXMORE";
constexpr std::string_view more_help_file = "LNTMORE";
constexpr std::string_view display_request_prefix = "DISP-";

// Bad answers allowed within one More prompt before the call ends.
constexpr int16_t more_error_limit = 20;
// Paging is off for page lengths up to this.
constexpr int min_page_length = 5;
// Characters of a translation line that are read.
constexpr int translation_line_length = 129;

// The caller's page length: a byte of the USERS record.
int page_length() { return caller.user_record[user_page_length]; }

// Takes a trailing " NS" or ";NS" off command_line: the answer asks for non-stop output.
void take_non_stop_suffix() {
    int at = command_line.find1(" NS");
    if (at == 0) at = command_line.find1(";NS");
    if (at != 0 && at == command_line.size() - 2) {
        command_line.cut(at - 1);
        line_counter = line_counter_non_stop;
    }
}

// One line of a translation file taken apart: the level, the answer it matches and the
// replacement. False for a line that is empty once its comment is removed.
bool parse_translation(cstr<255>& line, int16_t& level, cstr<128>& answer) {
    int comment = line.find_char1(';');
    if (comment != 0) line.cut(comment - 1);
    trim_left(line);
    trim_right(line);
    if (line.empty()) return false;
    level = text_to_int(split_word(line));
    answer = split_word(line);
    return true;
}

// The replacement of the first line of the file that matches command_word for the
// caller's security level.
bool find_translation(std::string_view name, cstr<255>& replacement) {
    kit_text_file file;
    text_assign(file, name);
    if (text_reset(file) != 0) return false;
    bool matched = false;
    cstr<255> line;
    while (!matched) {
        fast_read_line(file, line, translation_line_length + 1);
        if (line == end_of_data_text) break;
        int16_t level = 0;
        cstr<128> answer;
        if (!parse_translation(line, level, answer)) continue;
        matched = caller.security_level >= level && command_word == answer;
        if (matched) replacement = line;
    }
    text_close(file);
    return matched;
}

}  // namespace

void show_prompt(std::string_view prompt, std::string_view suffix) {
    cstr<255> text = "$YELLOW$";
    text.append(prompt.substr(0, 80));
    text.append(" $GREEN$");
    text.append(suffix.substr(0, 80));
    put_macro_text(text);
}

void read_command_line(int erase) {
    command_line.clear();
    read_line(command_line, 255);
    upper_case(command_line);
    if (erase > 0) erase_prompt_line(command_line.size());
    else put_newline();
    take_non_stop_suffix();
}

void ask_command(std::string_view prompt, std::string_view suffix) {
    show_prompt(prompt, suffix);
    read_command_line(1);
    translate_answer(more_translation_file);
    line_counter = line_counter_page_top;
}

void ask_line(std::string_view prompt, std::string_view suffix) {
    show_prompt(prompt, suffix);
    read_command_line(0);
}

void ask_optional(std::string_view prompt) { ask_line(prompt, optional_suffix); }

void pause_for_enter() {
    put_newline();
    command_word.clear();
    command_line.clear();
    ask_command(enter_prompt_text, "");
}

void auto_pause() {
    if (!expert_mode() && output_counting() && !caller.no_pause_mode)
        pause_for_enter();
}

void force_more() {
    current_screen().resync = false;
    line_counter = int16_t(page_length() + 1);
}

bool more_check() {
    check_time_limit();
    if ((caller.end_of_call && !log_off_display) || output_stopped()) return true;

    // Output that positioned the local cursor: count the page from the cursor row.
    if (current_screen().resync) {
        int row = local_where_y();
        if (row > 1 && row < text_rows && output_counting_a_screen())
            line_counter = int16_t(row + 1);
    }

    bool stop = false;
    int page = page_length();
    if (caller.no_pause_mode || page >= line_counter || page <= min_page_length) return stop;

    cstr<255> saved_line = command_line;
    cstr<255> saved_word = command_word;
    cstr<30> saved_color = last_color;
    int16_t saved_errors = caller.input_error_count;
    count_input_error(0);

    for (;;) {
        count_input_error(more_error_limit);
        line_counter = line_counter_page_top;
        if (caller.run_mode != 'K') show_time_left();
        ask_command(more_prompt_text, more_prompt_suffix);
        line_counter = line_counter_page_top;
        next_command_word();

        uint8_t first = command_word.at1(1);
        if (command_word.empty() || first == 'Y') break;
        if (first != 'N' && first != 'F' && first != '?') {
            // Another word is the caller's next command: it stays in the command line.
            unget_command_word();
            command_word = "NO";
            first = 'N';
        }
        if (first == 'N' || caller.end_of_call) {
            if (command_word.at1(2) == 'S') {
                line_counter = line_counter_non_stop;
            } else {
                if (!command_line.empty()) saved_line = command_line;
                stop = true;
                line_counter = line_counter_stopped;
            }
            break;
        }
        if (command_word == "?") display_help(more_help_file);
        if (first == 'F') command_line.clear();
    }

    caller.input_error_count = saved_errors;
    command_line = saved_line;
    command_word = saved_word;
    last_color = saved_color;
    put_raw(last_color);
    current_screen().resync = false;
    return stop;
}

void translate_answer(std::string_view file_name) {
    next_command_word();
    if (!command_word.empty() && !file_name.empty()) {
        cstr<50> name = file_name;
        cstr<50> localized = file_name;
        localized.append(caller.language);
        if (!caller.language.empty() && dos_exists(localized)) name = localized;
        cstr<255> replacement;
        if (dos_exists(name) && find_translation(name, replacement)) {
            if (caller.debug_log_open) {
                cstr<255> note = "[xlat: from=";
                note.append(command_word);
                note.append(" to=");
                note.append(replacement);
                note.append(" ");
                note.append(command_line);
                note.append("]");
                debug_log_write_line(note);
            }
            command_word = replacement;
            if (command_word.view().starts_with(display_request_prefix)) {
                cstr<255> rest = command_word;
                rest.erase1(1, int(display_request_prefix.size()));
                cstr<50> request = split_word(rest);
                display_request(request);
                if (output_stopped()) pause_for_enter();
                command_word = rest;
            }
        }
    }
    unget_command_word();
}
