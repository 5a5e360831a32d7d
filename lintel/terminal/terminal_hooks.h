// What the terminal needs from the kit's folders above it (the call's checks while it waits
// for a key, the sysop's keys and status line, the input file, the caller log, the printer,
// the file security list), as procedures those folders register at start-up. Until
// registered each does nothing and answers no.
#pragma once
#include <cstdint>
#include <string_view>

struct terminal_hooks_record {
    // The call's checks: time limit, carrier, the time warning, the keyboard time-out, the
    // count of bad answers (0 starts it again), and the caller told the minutes left.
    void (*check_time_limit)();
    void (*check_carrier)();
    void (*check_time_warning)();
    void (*keyboard_timeout_expired)();
    void (*count_input_error)(int16_t limit);
    void (*show_time_left)();
    // Minutes of the call so far.
    int16_t (*minutes_used)();
    // A key the sysop pressed on the local keyboard, handled.
    void (*sysop_key)();
    // A chat the sysop asked for, begun when one is waiting.
    void (*check_chat_request)();
    // The status line drawn in its normal layout; whether the second of the minute redraws
    // it; what the caller is doing, as the status line shows it.
    void (*show_status_line)();
    bool (*status_redraw_second)(int second);
    uint8_t (*activity)();
    void (*set_activity)(uint8_t code);
    // The next key of the sysop's input file; false when none is open or it is used up.
    bool (*next_input_file_char)(uint8_t& key);
    // A line in the caller log, also shown to the caller.
    void (*log_message)(std::string_view text);
    // Text echoed to the printer.
    void (*print_text)(std::string_view text);
    // Whether the caller may see the file by the file security list.
    bool (*check_file_access)(std::string_view file_path, std::string_view list_path);
};

extern terminal_hooks_record terminal_hooks;

// Every procedure back to doing nothing.
void reset_terminal_hooks();
