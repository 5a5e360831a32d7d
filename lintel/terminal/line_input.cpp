// Keyboard and line input: get_key's wait loop, the line editor with its insertion
// rule and input filter, and the words of the caller's command line.
#include "lintel/terminal/line_input.h"

#include <array>
#include <cstring>

#include "lintel/serial/com_driver.h"
#include "lintel/support/caller_record.h"
#include "lintel/support/clock_text.h"
#include "lintel/support/give_up_time.h"
#include "lintel/support/number_text.h"
#include "lintel/support/text_edit.h"
#include "lintel/terminal/caller_keys.h"
#include "lintel/terminal/input_file.h"
#include "lintel/terminal/local_console.h"
#include "lintel/terminal/node_status.h"
#include "lintel/terminal/output.h"
#include "lintel/terminal/screen_record.h"
#include "lintel/terminal/terminal_hooks.h"
#include "lintel/terminal/time_limits.h"

cstr<255> command_line;
cstr<255> command_word;
int16_t command_value = 0;
bool key_from_remote = false;

void reset_line_input() {
    command_line.clear();
    std::memset(command_word.chars, 0, sizeof command_word.chars);
    command_word.clear();
    command_value = 0;
    key_from_remote = false;
    reset_caller_keys();
}

namespace {

constexpr uint8_t key_bs = 8;
constexpr uint8_t key_tab = 9;
constexpr uint8_t key_lf = 10;
constexpr uint8_t key_cr = 13;
constexpr uint8_t key_esc = 27;
constexpr uint8_t key_del = 127;

// On the status line's redraw seconds a bell sounds once fewer than this many seconds of
// the keyboard time-out remain.
constexpr int32_t bell_warning_seconds = 90;
// Elapsed counts outside 0..9999 mean the clock passed midnight: start counting again.
constexpr int32_t elapsed_limit = 9999;

// Codes dropped by input_filter unless raw_input is on: control codes that editing does
// not use and the upper half outside the line-drawing characters.
struct code_range { uint8_t first, last; };
constexpr code_range filtered_ranges[] = {
    {0, 7}, {10, 12}, {14, 26}, {30, 30}, {128, 168}, {224, 246}, {251, 255},
};
constexpr std::array<bool, 256> make_filter_table() {
    std::array<bool, 256> table{};
    for (const code_range& r : filtered_ranges)
        for (int c = r.first; c <= r.last; c++) table[size_t(c)] = true;
    return table;
}
constexpr std::array<bool, 256> filtered_code = make_filter_table();

// The texts the editor answers with: erase one character; refuse a control key; refuse a
// character past the maximum.
constexpr std::string_view rub_out = "\b \b";
constexpr std::string_view refused_key = "\x18\x18\x18\b\b\b   \b\b\b";
constexpr std::string_view line_full = "\a\x18\b \b";

bool is_separator(uint8_t c) { return c < 33 || c == ';' || c == ','; }

// The key from the sources that are read without waiting: type-ahead, then the input file.
bool take_queued_key(uint8_t& key) {
    if (!type_ahead.empty()) {
        key = type_ahead.first();
        type_ahead.erase1(1, 1);
        return true;
    }
    // At its end the input file closes itself and waiting goes on.
    if (input_file_open && input_file_next_char(key)) {
        key_from_remote = false;
        return true;
    }
    return false;
}

uint8_t wait_for_key() {
    uint8_t key = 0;
    if (take_queued_key(key)) return key;

    com_flush();
    com_set_xoff_char(input_xoff_char);
    int32_t start = seconds_now();
    int32_t previous = 0;
    // Minutes to seconds in 16 bits, as the door always computed it; 0 or less: no limit.
    int16_t timeout = int16_t(60 * caller.system_settings.keyboard_timeout);

    for (;;) {
        check_time_limit();
        if (caller.end_of_call) return carrier_lost_code;

        if (local_key_pressed()) {
            key_from_remote = false;
            key = local_read_key();
            if (key == 0) {
                terminal_hooks.sysop_key();
                return key_sysop_handled;
            }
            if (key == carrier_lost_code) return key_sysop_handled;
            return key;
        }

        if (output_aborted()) return key_output_aborted;

        if (!caller.local_login) {
            key_from_remote = true;
            if (!com_carrier()) {
                check_carrier();
                if (!com_carrier()) return carrier_lost_code;
            }
            // Key sequences of the caller's terminal are taken out here.
            if (read_caller_key(key)) return key;
        } else {
            // A caller at the console has no carrier, but a hang-up of the host still counts.
            check_carrier();
            if (caller.end_of_call) return carrier_lost_code;
        }

        int32_t elapsed = seconds_now() - start;
        if (elapsed < 0 || elapsed > elapsed_limit) {
            elapsed = 0;
            start = seconds_now();
        }
        // The per-second work runs once when the second changes.
        if (elapsed != previous) {
            if (timeout > 0 && elapsed >= timeout) {
                keyboard_timeout_expired();
                return carrier_lost_code;
            }
            if (terminal_hooks.status_redraw_second(int(elapsed % 60))) {
                terminal_hooks.show_status_line();
                // A chat never lets the keyboard time-out run out.
                if (elapsed >= 55 && caller.chat_active) start = seconds_now();
                if (timeout > 0 && timeout - elapsed < bell_warning_seconds) put_bell();
            }
        }
        // Nothing arrived: block on the line and the keyboard for a moment.
        give_up_time();
        previous = elapsed;
    }
}

struct line_editor {
    cstr<255>& text;
    int max_length;
    bool echo;
    cstr<255> prompt;

    void show_prompt_again() {
        type_ahead.clear();
        put_char('\r');
        put_raw(prompt);
        line_counter = line_counter_page_top;
    }
    void show_text_again() {
        show_prompt_again();
        put_default_color();
        put_raw(text);
    }
    void rub_out_last() {
        text.cut(text.size() - 1);
        put_text(rub_out);
    }
    void insert(uint8_t c) {
        input_filter(c);
        if (c == 0) return;
        if (text.size() >= max_length) {
            put_text(line_full);
            return;
        }
        if (local_where_x() > 79) put_newline();
        text.append_char(char(c));
        put_char(echo ? char(c) : '.');
    }
    void insert_tab() {
        do {
            insert(' ');
        } while (text.size() % 4 != 0 && text.size() < max_length);
    }
};

}  // namespace

uint8_t get_key() {
    uint8_t noted = terminal_hooks.activity();
    uint8_t key = wait_for_key();
    if (terminal_hooks.activity() != noted) {
        terminal_hooks.set_activity(noted);
        terminal_hooks.show_status_line();
    }
    return key;
}

void edit_line(cstr<255>& text, int max_length, bool echo) {
    if (max_length < 1) max_length = 1;
    if (max_length > 255) max_length = 255;
    line_editor ed{text, max_length, echo, last_line};
    current_screen().resync = false;
    if (output_prompt_shown_again()) ed.show_prompt_again();
    line_counter = line_counter_page_top;
    put_default_color();
    put_raw(text);
    check_chat_request();

    uint8_t key = 0;
    do {
        check_time_warning();
        if (output_aborted()) ed.show_text_again();
        key = get_key();
        put_default_color();
        switch (key) {
        case key_cr:
        case key_lf:
        case key_sysop_handled:
            break;
        case key_esc:
            while (!text.empty()) ed.rub_out_last();
            break;
        case key_tab:
            ed.insert_tab();
            break;
        case key_bs:
        case key_del:
            if (!text.empty()) ed.rub_out_last();
            break;
        case key_output_aborted:
            com_purge();
            break;
        case carrier_lost_code:
            check_carrier();
            text = carrier_lost_text;
            return;
        default:
            if (key >= 32) ed.insert(key);
            else put_text(refused_key);
            break;
        }
    } while (key != key_cr && !caller.end_of_call);

    cstr<255> shown = ed.prompt;
    shown.append(text);
    last_line = shown;
    current_screen().resync = false;
}

void read_line(cstr<255>& text, int max_length) {
    text.clear();
    edit_line(text, max_length, true);
}

void input_filter(uint8_t& c) {
    if (!caller.system_settings.raw_input && filtered_code[c]) c = 0;
}

cstr<128> split_word(cstr<255>& text) {
    trim_left(text);
    trim_right(text);
    int end = 0;
    for (int i = 1; i <= text.size(); i++) {
        if (is_separator(text.at1(i))) {
            end = i;
            break;
        }
    }
    cstr<128> word;
    if (end == 0) {
        word = text;
        text.clear();
    } else {
        word = text.substr1(1, end - 1);
        text.erase1(1, end);
    }
    return word;
}

void next_command_word() {
    if (output_stopped_at_more()) line_counter = line_counter_page_top;
    // Zeros behind the word, so that looking past a short word finds 0.
    std::memset(command_word.chars, 0, sizeof command_word.chars);
    command_word.clear();
    command_word = split_word(command_line);
    command_value = text_to_int(command_word);
}

void unget_command_word() {
    if (!command_word.empty()) {
        cstr<255> joined = command_word;
        joined.append(" ");
        joined.append(command_line);
        command_line = joined;
    }
    trim_right(command_line);
}

void force_prompt_redisplay() {
    type_ahead.clear();
    line_counter = line_counter_aborted;
}
