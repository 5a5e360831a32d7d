// close_door's three endings (normal return, dropped call, local run) and the log-off
// that the door does itself for a dropped caller.
#include "lintel/control/close_down.h"

#include <string>

#include "lintel/console/status_line.h"
#include "lintel/control/modem_control.h"
#include "lintel/serial/com_driver.h"
#include "lintel/support/byte_fields.h"
#include "lintel/support/caller_record.h"
#include "lintel/support/clock_text.h"
#include "lintel/support/dos_file.h"
#include "lintel/support/dos_path.h"
#include "lintel/support/file_copy.h"
#include "lintel/support/heap_text.h"
#include "lintel/support/pcboard_files.h"
#include "lintel/support/pcboard_layout.h"
#include "lintel/terminal/caller_log.h"
#include "lintel/terminal/debug_log.h"
#include "lintel/terminal/display_file.h"
#include "lintel/terminal/line_input.h"
#include "lintel/terminal/macros.h"
#include "lintel/terminal/output.h"
#include "lintel/terminal/time_limits.h"
#include "platform/host_process.h"

namespace {

constexpr std::string_view asterisk_line =
    "**************************************************************";
static_assert(asterisk_line.size() == 62);

// No More prompt may interrupt the log-off display.
constexpr int16_t log_off_line_counter = -10000;

}  // namespace

void close_door(bool announce) {
    if (announce) {
        put_newline();
        put_macro_line("$GRAY$Lintel door kit, version $WHITE$3.4");
        put_newline();
    }
    if (!caller.local_mode) {
        if (caller.end_of_call) {
            log_off();
            hang_up();
            if (caller.event_ran || caller.system_settings.off_hook_on_exit) go_off_hook();
        } else if (announce) {
            put_line("Returning to system.  Please wait...");
        }
    }
    save_user_record();
    if (caller.local_mode) {
        close_status_line();
    } else if (caller.end_of_call) {
        save_pcboard_sys_logged_off();
    } else {
        save_pcboard_sys();
    }
    com_close();
    close_debug_log();
    host_exit(0);
}

void log_off() {
    uint8_t* sys = caller.pcboard_sys;
    uint8_t* user = caller.user_record;
    bool quick = command_line.first() == 'Q';

    uint8_t today[6];
    fixed_field(today, today_yymmdd(), 6);
    if (get_chars(user, user_last_date_on, yymmdd_width) != get_chars(today, 0, yymmdd_width)) {
        put_chars(user, user_last_date_on, yymmdd_width, get_chars(today, 0, yymmdd_width));
        put_u16(user, user_minutes_today, 0);
    }
    put_chars(user, user_last_time_on, hh_mm_width, get_chars(sys, sys_logon_time, hh_mm_width));

    int32_t logon = get_i16(sys, sys_logon_minute);
    int32_t now = minutes_now();
    int32_t call_minutes = now - logon + 1;
    if (now < logon) {
        // Past midnight the day's minutes start again at 0.
        logon = 0;
        call_minutes += 1440;
    }
    int32_t used = get_u16(user, user_minutes_today) + (now - logon + 1) -
                   get_i16(sys, sys_credit_minutes);
    // Credit larger than the minutes used leaves nothing used, rather than a word that
    // wraps round to some 65000 minutes.
    put_u16(user, user_minutes_today, uint16_t(used < 0 ? 0 : used > 65535 ? 65535 : used));

    line_counter = log_off_line_counter;
    if (!quick) {
        log_off_display = true;
        display_file(heap_view(caller.system_settings.logoff_file), display_mode::macro_lines);
        log_off_display = false;
    }
    log_caller_off(int16_t(call_minutes));

    if (check_event_limit(false)) {
        log_message("Scheduled Event ran at @SYSTIME@", false);
        log_line(asterisk_line);
        move_file(make_path(caller.system_dir, "EVENT.SYS"), make_path(caller.system_dir, "EVENT.BAT"));
        caller.event_ran = true;
    }
    if (sys[sys_sysop_flag] == 'X') create_empty_file(make_path(caller.system_dir, "ENDPCB"));
    if (caller.system_settings.exit_after_caller && sys[sys_sysop_flag] == ' ')
        sys[sys_sysop_flag] = 'X';
    caller.logged_off = true;
}

void log_caller_off(int16_t minutes) {
    put_newline();
    param_5w = uint16_t(minutes);
    log_message("Minutes Used: $5W$", true);
    put_newline();
    put_default_color();

    std::string off("@SYSDATE@ (@SYSTIME@) ");
    if (caller.system_settings.network) off += "($NODE$)";
    off += " $NAME$ Off ";
    off += caller.run_mode == 'G' ? "Automatically" : "Abnormally";
    log_line(off);
    log_line(asterisk_line);
}
