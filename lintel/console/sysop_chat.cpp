// Keyboard-to-keyboard chat: each side's typing in its own colour, word wrap near the right
// edge, ended by the sysop's ESC or by the end of the call.
#include "lintel/console/sysop_chat.h"

#include "lintel/console/status_line.h"
#include "lintel/support/caller_record.h"
#include "lintel/support/char_codes.h"
#include "lintel/support/pcboard_layout.h"
#include "lintel/terminal/caller_log.h"
#include "lintel/terminal/display_file.h"
#include "lintel/terminal/line_input.h"
#include "lintel/terminal/local_console.h"
#include "lintel/terminal/output.h"

constexpr uint8_t chat_activity = '7';
constexpr uint8_t normal_activity = '0';

// Shows one chat key; the column is that of the local cursor.
static void show_chat_key(uint8_t key, uint8_t previous) {
    int column = local_where_x();
    switch (key) {
    case 10:
    case ctrl_z:
    case 27:
    case key_sysop_handled:
    case carrier_lost_code:  // the call is over: nothing more is shown
        return;
    case 8:
    case 127:
        if (column > 1) put_text("\b \b");
        return;
    case 13:
        put_newline();
        return;
    case ' ':
        if (column > 78) put_newline();
        else put_char(' ');
        return;
    default:
        // A word begun near the right edge moves to the next line whole.
        if ((previous == ' ' && column > 68) || column > 78) put_newline();
        put_char(char(key));
    }
}

void sysop_chat() {
    if (caller.chat_active) return;
    caller.chat_active = true;
    caller.pcboard_sys[sys_display_switch] = '-';
    caller.pcboard_sys[sys_display_switch + 1] = '1';

    put_newline();
    put_newline();
    local_write("Press (ESC) to exit chat mode.  ");
    log_message("Sysop CHAT active at @SYSTIME@", true);
    display_file("LNTCHAT");

    uint8_t previous = '?';
    for (;;) {
        line_counter = line_counter_page_top;
        activity_code = chat_activity;
        uint8_t key = get_key();
        bool from_caller = key_from_remote;
        put_macro_text(from_caller ? "$WHITE$" : "$GREEN$");
        show_chat_key(key, previous);
        if ((key == 27 && !from_caller) || key == carrier_lost_code) break;
        previous = key;
    }

    put_newline();
    log_message("Sysop CHAT ended at @SYSTIME@", true);
    put_newline();
    activity_code = normal_activity;
    caller.chat_active = false;
}
