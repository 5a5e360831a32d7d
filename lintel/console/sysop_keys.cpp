// The sysop's extended keys: one table row per key with its action and the status layout
// drawn afterwards.
#include "lintel/console/sysop_keys.h"

#include <cstdint>

#include "lintel/console/dos_shell.h"
#include "lintel/console/status_line.h"
#include "lintel/console/sysop_chat.h"
#include "lintel/support/caller_record.h"
#include "lintel/support/dos_memory.h"
#include "lintel/support/heap_text.h"
#include "lintel/support/number_text.h"
#include "lintel/support/pcboard_layout.h"
#include "lintel/terminal/caller_log.h"
#include "lintel/terminal/debug_log.h"
#include "lintel/terminal/display_file.h"
#include "lintel/terminal/input_file.h"
#include "lintel/terminal/line_input.h"
#include "lintel/terminal/local_console.h"
#include "lintel/terminal/node_status.h"
#include "lintel/terminal/output.h"
#include "lintel/terminal/time_limits.h"
#include "platform/host_env.h"

static void toggle_switch(int offset) {
    bool on = caller.pcboard_sys[offset] == '-';
    caller.pcboard_sys[offset] = on ? ' ' : '-';
    caller.pcboard_sys[offset + 1] = on ? '0' : '1';
}

static void toggle_sysop_flag(char letter) {
    uint8_t& flag = caller.pcboard_sys[sys_sysop_flag];
    flag = (flag == uint8_t(letter)) ? uint8_t(' ') : uint8_t(letter);
}

static void lock_out() {
    if (caller.local_login) return;
    caller.user_record[user_security_level] = 0;
    log_message("Automatic Lock-Out completed!", true);
    caller.end_of_call = true;
}

static void automatic_disconnect() {
    log_message("Automatic Disconnect Completed!", false);
    display_file("LNTDUMP");
    caller.end_of_call = true;
}

static void chat_key() {
    sysop_chat();
    force_prompt_redisplay();
}

static void more_time() { add_credit_seconds(300); }
static void less_time() {
    add_credit_seconds(minutes_left() > 4 ? -300 : -60);
}

static void toggle_printer_echo() {
    caller.printer_echo = !caller.printer_echo;
    if (caller.printer_echo) {
        // Printed copies cannot carry colour sequences: graphics stay off for the call.
        caller.graphics = false;
        caller.pcboard_sys[sys_graphics_mode] = 'N';
    }
}

static void toggle_debug_log() {
    if (caller.debug_log_open) close_debug_log();
    else open_debug_log();
}

// The memory line. There is no overlay manager, so its four figures are 0; the stack
// offset is the low 16 bits of the current stack address.
static void memory_line() {
    volatile char here = 0;
    uint16_t stack_offset = uint16_t(reinterpret_cast<uintptr_t>(&here) & 0xFFFF);
    cstr<80> line("[A");
    line.append(long_to_text(dos_max_avail()));
    line.append("/B0/R0/T0/L0]");
    line.append(word_to_text(stack_offset));
    line.append("/");
    line.append(long_to_text(host_max_free_block()));
    line.append("\r\n");
    local_write(line);
}

static void node_list() {
    node_status();
    force_prompt_redisplay();
}

static void no_action() {}

struct sysop_key_entry {
    uint8_t scan_code;
    void (*action)();
    uint8_t layout;
};

static const sysop_key_entry sysop_key_table[] = {
    {scan_f2, lock_out, status_normal},
    {scan_f3, [] { toggle_switch(sys_printer_switch); }, status_normal},
    {scan_f4, [] { toggle_switch(sys_page_bell); }, status_normal},
    {scan_f5, dos_shell, status_normal},
    {scan_f7, [] { toggle_switch(sys_caller_alarm); }, status_normal},
    {scan_f8, automatic_disconnect, status_normal},
    {scan_f9, [] { toggle_switch(sys_display_switch); }, status_normal},
    {scan_f10, chat_key, status_normal},
    {scan_up, more_time, status_normal},
    {scan_down, less_time, status_normal},
    {scan_home, no_action, status_help},
    {scan_page_up, no_action, status_conferences},
    {scan_page_down, no_action, status_caller_details},
    {scan_alt_i, input_from_file, status_normal},
    {scan_alt_p, toggle_printer_echo, status_normal},
    {scan_alt_f, toggle_debug_log, status_normal},
    {scan_alt_x, [] { toggle_sysop_flag('X'); }, status_normal},
    {scan_alt_b, memory_line, status_normal},
    {scan_alt_n, [] { toggle_sysop_flag('N'); }, status_normal},
    {scan_alt_m, node_list, status_normal},
};

// Shift-F1 to Shift-F10: the sysop macro is typed ahead, ended with CR.
static void sysop_macro(uint8_t scan_code) {
    int entry = scan_code - scan_shift_f1;
    type_ahead = heap_view(caller.system_settings.sysop_macros[entry]);
    type_ahead.append("\r");
}

void sysop_key_scan(uint8_t scan_code) {
    caller.input_error_count = 0;
    uint8_t layout = status_normal;
    if (scan_code >= scan_shift_f1 && scan_code <= scan_shift_f10) {
        sysop_macro(scan_code);
    } else {
        for (const sysop_key_entry& e : sysop_key_table) {
            if (e.scan_code != scan_code) continue;
            e.action();
            layout = e.layout;
            break;
        }
    }
    show_status_line(layout);
}

void sysop_key() { sysop_key_scan(local_read_key()); }

void reset_sysop_keys() {}
