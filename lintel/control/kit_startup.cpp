// Program start and door start-up: the command line, kit_init, door_startup and its steps
// (exit handlers, serial method from the configuration file, local defaults, file names).
#include "lintel/control/kit_startup.h"

#include <cstring>
#include <string>

#include "lintel/console/status_line.h"
#include "lintel/control/kit_hooks.h"
#include "lintel/control/pcboard_dat.h"
#include "lintel/serial/com_driver.h"
#include "lintel/support/byte_fields.h"
#include "lintel/support/caller_record.h"
#include "lintel/support/clock_text.h"
#include "lintel/support/dos_file.h"
#include "lintel/support/dos_path.h"
#include "lintel/support/fatal_error.h"
#include "lintel/support/heap_text.h"
#include "lintel/support/host_log.h"
#include "lintel/support/kit_text_file.h"
#include "lintel/support/number_text.h"
#include "lintel/support/pcboard_files.h"
#include "lintel/support/pcboard_layout.h"
#include "lintel/support/text_edit.h"
#include "lintel/terminal/colors.h"
#include "lintel/terminal/debug_log.h"
#include "lintel/terminal/line_input.h"
#include "lintel/terminal/local_console.h"
#include "lintel/terminal/output.h"
#include "lintel/terminal/time_limits.h"
#include "platform/host_console.h"
#include "platform/host_env.h"
#include "platform/host_files.h"
#include "platform/host_line.h"
#include "platform/host_process.h"

namespace {

int saved_argc = 0;
char** saved_argv = nullptr;

// White on black, the console's colour while the door starts.
constexpr uint8_t start_attribute = 0x0F;

cstr<50> current_directory() {
    std::string dir;
    if (host_current_directory(&dir) != 0) return {};
    return cstr<50>(std::string_view(dir));
}

}  // namespace

void set_command_line(int argc, char** argv) {
    saved_argc = argc;
    saved_argv = argv;
}

void reset_command_line() {
    saved_argc = 0;
    saved_argv = nullptr;
}

int param_count() {
    return saved_argc > 0 ? saved_argc - 1 : 0;
}

cstr<127> param_string(int n) {
    if (n < 0 || n >= saved_argc || !saved_argv || !saved_argv[n]) return {};
    return cstr<127>(saved_argv[n]);
}

void kit_program_start(int argc, char** argv) {
    register_kit_hooks();
    set_command_line(argc, argv);
    console_init();
    init_retry_count();
    kit_init();
    output_init();
}

void kit_init() {
    // Every field to its initial value: images blank or zero, texts empty, flags off.
    reset_caller_record();
    // Exactly ON: unlike the other switches, a lower-case on leaves the debug log closed.
    caller.debug_wanted = host_getenv("LNTDEBUG") == "ON";
    line_counter = 0;

    uint8_t* sys = caller.pcboard_sys;
    std::memset(sys, ' ', pcboard_sys_size);
    put_chars(sys, sys_display_switch, sys_switch_width, "-1");
    put_chars(sys, sys_connect_speed, sys_speed_width, "Local");
    put_chars(sys, sys_port_speed, sys_speed_width, "19200");

    activity_code = '0';

    caller.config_path = param_string(1);
    caller.system_dir = param_string(2);
    if (caller.system_dir.size() == 3) caller.system_dir.cut(2);
    if (param_count() >= 3) {
        cstr<127> mode = param_string(3);
        caller.run_mode = char(mode.first());
        caller.no_pause_mode = mode.size() == 2 && mode.at1(2) == 'G';
    }

    savestr(caller.system_settings.caller_log_path, "");
    caller.door_bat_path = make_path(caller.system_dir, "$DOOR.BAT");
    caller.pcboard_sys_path = make_path(caller.system_dir, "PCBOARD.SYS");
    caller.comspec_path = host_getenv("COMSPEC");
}

void install_exit_handlers() {
    // Local Ctrl-C and Ctrl-Break never end the door; a run-time error (fatal signal or
    // terminate) takes the fatal-error road.
    host_ignore_break_keys();
    install_runtime_error_handler();
}

void door_startup() {
    caller.program_name = "Lintel";
    install_exit_handlers();

    if (param_count() < 2) {
        local_write("\r\n");
        local_write("Usage:   PROGRAM CONFIG_FILE SYSTEM_DIR [LOCAL]\r\n");
        local_write("Example: lintel lintel.cnf c:\\pcb2 LOCAL\r\n");
        error_exit(" Invalid command parameters");
    }

    caller.local_mode = param_string(param_count()).view() == "LOCAL";
    if (!caller.local_mode) {
        load_pcboard_sys();
        read_pcboard_dat();
        read_driver_type();
        load_user_record();
    } else {
        local_defaults();
    }
    color_table[0] = caller.default_color;

    set_text_attribute(start_attribute);
    com_open();
    // A line that cannot be used is the host's mistake, not a call whose carrier was lost:
    // the call is over before it began, so the way out checks no carrier.
    if (com_driver.line_failed) {
        caller.end_of_call = true;
        error_exit(host_line.open_error());
    }
    check_carrier();
    // What the line found out about the caller's terminal goes to the host's log as it is.
    std::string_view terminal = host_line.terminal();
    if (!caller.local_mode && !terminal.empty()) host_log_line(terminal);
    open_status_line();
    // A run for the sysop with no console to show it on would wait for keys that never come.
    if (caller.local_login && host_console_unseen())
        error_exit("Local run without a console: LINTEL_CONSOLE is none, or standard input and output are no terminal");
    caller.home_dir = caller.start_dir;
    make_work_file_names();
    if (caller.debug_wanted) open_debug_log();
    command_line.clear();

    if (caller.debug_log_open) {
        std::string line(date_text().view());
        line += ' ';
        line += time_text().view();
        line += " (";
        line += caller.baud_text.view();
        line += ") ";
        line += caller.user_name.view();
        if (!caller.local_mode && !terminal.empty()) {
            line += ' ';
            line += terminal;
        } else if (int rows = host_line.caller_rows(); rows > 0) {
            line += " rows " + std::to_string(rows);
        }
        debug_log_write_line(line);
    }
    check_event_limit(true);
}

void read_driver_type() {
    caller.start_dir = current_directory();
    caller.bios_method = true;
    if (caller.config_path.view() == "NONE") return;

    kit_text_file config;
    text_assign(config, caller.config_path);
    if (text_reset(config) != 0) cant_open_error(config_file_open_error);
    cstr<255> line;
    text_read_line(config, line);
    upper_case(line);
    uint8_t method = line.first();
    if (!caller.local_login && (method == 'I' || method == 'H')) caller.bios_method = false;
    text_close(config);
}

void local_defaults() {
    caller.run_mode = 'K';
    caller.start_dir = current_directory();
    caller.baud_text = "Local";
    caller.first_name = "SYSOP";

    uint8_t* sys = caller.pcboard_sys;
    fixed_field(sys + sys_logon_time, time_text(), 5);
    put_chars(sys, sys_caller_alarm, sys_switch_width, "-1");
    put_u16(sys, sys_user_record_number, 1);
    put_u16(sys, sys_credit_minutes, 0);
    put_u16(sys, sys_conference_add_time, 0);
    put_u16(sys, sys_time_adjustment, 0);
    put_u16(sys, sys_logon_minute, uint16_t(minutes_now()));
    put_u16(sys, sys_time_allowed, 120);
    sys[sys_conference_byte] = 0;
    sys[sys_graphics_mode] = 'N';
    caller.graphics = false;

    read_pcboard_dat();
    load_user_record();
    if (caller.system_settings.local_graphics) {
        caller.graphics = true;
        sys[sys_graphics_mode] = 'Y';
    }
}

void make_work_file_names() {
    std::string name(int_to_text(caller.user_record[user_work_file_number]).view());
    name += caller.system_settings.archive_ext.view();
    caller.scratch_name = upper_text_of(name);
    caller.mail_name = caller.scratch_name;
    caller.door_res_name = "\\$DOOR.RES";

    caller.debug_log_name = host_getenv("CAPFILE");
    if (caller.debug_log_name.empty()) {
        caller.debug_log_name = "DEBUG";
        if (caller.system_settings.network)
            caller.debug_log_name.append(heap_view(caller.system_settings.node_name));
        caller.debug_log_name.append(".OUT");
    }
}
