// The order of a dropped call: read and check everything, ask the name when told to, make the
// system directory, run rzdoor in the door's directory, remove the directory again, hand back
// the exit code.
#include "tools/rzdrop/drop_run.h"

#include <cstdio>

#include "platform/host_clock.h"
#include "platform/host_env.h"
#include "platform/host_files.h"
#include "platform/host_held_dir.h"
#include "platform/host_program.h"
#include "tools/common/tool_files.h"
#include "tools/rzdrop/drop_ask_name.h"
#include "tools/rzdrop/drop_drives.h"
#include "tools/rzdrop/drop_file.h"
#include "tools/rzdrop/drop_line.h"
#include "tools/rzdrop/drop_system.h"
#include "tools/rzdrop/drop_text.h"
#include "lintel/support/standard_options.h"

namespace {

constexpr const char* usage_text =
    "usage: rzdrop [--system-dir DIR] [--dat FILE] [--line OPTIONS] [--real-name]\n"
    "              [--caller-log FILE] [--ask-name PROMPT] DROP_FILE CONFIG_FILE\n"
    "       rzdrop --help | --version\n"
    "  Runs the Rhymaze door for the caller that DROP_FILE (DOOR32.SYS, DOOR.SYS,\n"
    "  DORINFOn.DEF or PCBOARD.SYS) describes, with CONFIG_FILE (RZ.CNF) in the door's\n"
    "  directory, and exits with the door's exit code.\n"
    "  --system-dir DIR   make the PCBoard system directory in DIR and keep it\n"
    "  --dat FILE         PCBOARD.DAT template (default: PCBOARD.DAT beside CONFIG_FILE)\n"
    "  --line OPTIONS     add line options (utf-8, cp437) to the caller's line\n"
    "  --real-name        the caller's real name, not the alias, is the door's name\n"
    "  --caller-log FILE  the caller log (default: CALLER in the door's directory)\n"
    "  --ask-name PROMPT  ask the caller's name on the line first (Enter: the drop file's)\n";

// The prefix of rzdrop's private system directories under $TMPDIR.
constexpr const char* private_prefix = "rzdrop.";

std::string parent_of(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}
std::string name_of(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

bool file_exists(const std::string& path) {
    bool found = false;
    return host_file_exists(path, &found) == dos_ok && found;
}

// Writes one file of the system directory.
bool write_system_file(const std::string& dir, const char* name, std::string_view data, std::string* error) {
    std::string path = dir + "/" + name;
    int rc = tool_replace_file(path, data);
    if (rc != 0) *error = path + ": cannot be written (" + tool_error_text(rc) + ")";
    return rc == 0;
}

// The rzdoor beside this program, else the one on PATH.
std::string door_program() {
    std::string dir = host_program_directory();
    if (!dir.empty() && !host_find_program(dir + "/rzdoor").empty()) return dir + "/rzdoor";
    return "rzdoor";
}

// Line 2 of RZ.CNF, the board's name as the door shows it; control codes blanked.
std::string config_board_name(std::string_view config_text) {
    size_t end = config_text.find_first_of("\r\n\x1a");
    if (end == std::string_view::npos || config_text[end] == '\x1a') return std::string();
    config_text.remove_prefix(end + (config_text.substr(end, 2) == "\r\n" ? 2 : 1));
    std::string line(config_text.substr(0, config_text.find_first_of("\r\n\x1a")));
    for (char& c : line)
        if (uint8_t(c) < 32 || c == 127) c = ' ';
    return line;
}

void print_error(const std::string& text) {
    std::fprintf(stderr, "rzdrop: %s\n", drop_log_text(text).c_str());
}

}  // namespace

bool parse_drop_options(const std::vector<std::string>& args, drop_options* options) {
    std::vector<std::string> positional;
    for (size_t i = 0; i < args.size(); i++) {
        const std::string& a = args[i];
        bool has_value = i + 1 < args.size();
        if (a == "--real-name") {
            options->real_name = true;
        } else if ((a == "--system-dir" || a == "--dat" || a == "--caller-log") && has_value) {
            (a == "--dat" ? options->dat_template : a == "--system-dir" ? options->system_dir : options->caller_log) =
                args[++i];
        } else if (a == "--line" && has_value) {
            if (!options->line_options.empty()) options->line_options += ',';
            options->line_options += args[++i];
        } else if (a == "--ask-name" && has_value) {
            options->ask_name = true;
            options->ask_name_prompt = args[++i];
        } else if (a.size() > 1 && a[0] == '-') {
            return false;
        } else {
            positional.push_back(a);
        }
    }
    if (positional.size() != 2) return false;
    options->drop_file = positional[0];
    options->config_file = positional[1];
    return !options->drop_file.empty() && !options->config_file.empty();
}

bool read_drop_call(const drop_options& options, drop_call* call, std::string* error) {
    reset_drop_drives();
    *call = drop_call{};
    if (!options.line_options.empty() && !drop_line_options_valid(options.line_options, error)) return false;
    drop_reading how;
    how.real_name = options.real_name;
    how.line_given = host_env_is_set("LINTEL_COM1");
    if (!read_drop_file(options.drop_file, error, how)) return false;
    drop_caller& caller = dropped_caller;

    // The caller's line. A LINTEL_COM1 set for rzdrop wins before the drop file's line is
    // looked at: the call is remote on COM1.
    std::string base;
    if (host_env_is_set("LINTEL_COM1")) {
        call->line_port = 1;
        base = host_getenv("LINTEL_COM1");
    } else if (caller.line == drop_line_kind::handle || caller.line == drop_line_kind::telnet) {
        call->line_port = 1;
        // A handle that is no descriptor here (-1): the host gives the caller on standard
        // input and output, plain bytes on its own pty or relay.
        if (!host_descriptor_is_open(caller.handle)) base = "stdio";
        else base = "fd:" + std::to_string(caller.handle) + (caller.line == drop_line_kind::telnet ? ",telnet=passive" : "");
    } else if (caller.line == drop_line_kind::com) {
        call->line_port = caller.com_port;
        std::string name = "LINTEL_COM" + std::to_string(caller.com_port);
        base = host_env_is_set(name) ? std::string(host_getenv(name)) : "stdio";
    }
    if (call->line_port != 0) call->line_setting = drop_line_value(base, options.line_options);
    caller.com_port = call->line_port;
    if (caller.line == drop_line_kind::local && call->line_port != 0) caller.line = drop_line_kind::com;
    return true;
}

bool make_drop_call(const drop_options& options, drop_call* call, std::string* error) {
    drop_caller& caller = dropped_caller;
    std::string config = host_absolute_path(options.config_file);
    std::string config_text;
    if (int rc = tool_read_file(config, config_text); rc != 0) {
        *error = options.config_file + ": cannot be read (" + tool_error_text(rc) + ")";
        return false;
    }
    std::string door_dir = parent_of(config);

    std::string template_path = options.dat_template;
    if (template_path.empty() && file_exists(door_dir + "/PCBOARD.DAT")) template_path = door_dir + "/PCBOARD.DAT";
    std::string template_text;
    if (!template_path.empty()) {
        if (int rc = tool_read_file(template_path, template_text); rc != 0) {
            *error = template_path + ": cannot be read (" + tool_error_text(rc) + ")";
            return false;
        }
    }

    // Drive letters: the template's own first, then the system and the door directories.
    drop_reserve_template_drives(template_text);
    std::string system_dir;
    if (options.system_dir.empty()) {
        std::string why;
        system_dir = host_make_private_directory(private_prefix, &why);
        if (system_dir.empty()) {
            *error = "cannot make a private system directory (" + why + ")";
            return false;
        }
        call->private_dir = true;
        // Held while rzdrop and the door live, so that a later rzdrop removes it only once
        // both are gone (even killed).
        if (!host_hold_directory(system_dir, &why)) {
            host_remove_tree(system_dir);
            *error = system_dir + ": cannot be held (" + why + ")";
            return false;
        }
    } else {
        system_dir = host_absolute_path(options.system_dir);
        std::string why;
        if (!host_make_directories(system_dir, &why)) {
            *error = options.system_dir + ": cannot be made (" + why + ")";
            return false;
        }
    }
    call->system_dir = system_dir;
    auto fail = [&](const std::string& why) {
        *error = why;
        if (call->private_dir) host_remove_tree(system_dir);
        return false;
    };

    char system_letter = drop_drive_for(system_dir);
    char door_letter = drop_drive_for(door_dir);
    if (system_letter == 0 || door_letter == 0) return fail("no spare drive letter left (LINTEL_DRIVE_A to Z)");
    std::string system_dos = {system_letter, ':', '\\'};
    std::string door_dos = {door_letter, ':', '\\'};
    // The caller log outlives the call: beside the door's files, where every node appends.
    std::string caller_log = door_dos + "CALLER";
    if (!options.caller_log.empty()) {
        caller_log = drop_dos_path(host_absolute_path(options.caller_log));
        if (caller_log.empty()) return fail("no spare drive letter left for " + options.caller_log);
    }
    drop_dat_paths paths = {system_dos + "USERS", caller_log, system_dos + "FSEC"};

    std::string dat;
    if (template_text.empty() && template_path.empty()) {
        std::string board = config_board_name(config_text);
        if (!board.empty()) caller.board_name = board;
        dat = drop_builtin_dat(paths, caller.com_port);
    } else {
        std::string why;
        if (!drop_template_dat(template_text, paths, caller.com_port, !options.caller_log.empty(), &dat, &why))
            return fail(template_path + ": " + why);
    }

    host_date_time now = host_now();
    std::string why;
    if (!write_system_file(system_dir, "PCBOARD.SYS", drop_pcboard_sys(now), &why) ||
        !write_system_file(system_dir, "USERS", drop_user_record(now), &why) ||
        !write_system_file(system_dir, "PCBOARD.DAT", dat, &why))
        return fail(why);
    // The built-in PCBOARD.DAT's file security list starts empty.
    if (template_path.empty() && !file_exists(system_dir + "/FSEC") && !write_system_file(system_dir, "FSEC", "", &why))
        return fail(why);

    call->program = door_program();
    call->args = {door_dos + name_of(config), system_dos};
    if (call->line_port == 0) call->args.push_back("LOCAL");
    call->env = drop_drive_environment();
    if (call->line_port != 0)
        call->env.push_back("LINTEL_COM" + std::to_string(call->line_port) + "=" + call->line_setting);
    call->cwd = door_dir;
    return true;
}

bool prepare_drop_call(const drop_options& options, drop_call* call, std::string* error) {
    return read_drop_call(options, call, error) && make_drop_call(options, call, error);
}

int run_rzdrop(const std::vector<std::string>& args) {
    if (!args.empty() && answered_standard_option(args[0], "rzdrop", usage_text)) return 0;
    // A hang-up during the preparations must not leave the private directory behind.
    host_program_catch_signals();
    drop_options options;
    if (!parse_drop_options(args, &options)) {
        std::fputs(usage_text, stderr);
        return drop_usage_exit;
    }
    // What a killed rzdrop left behind, once its door has ended too.
    host_remove_abandoned_directories(private_prefix);

    drop_call call;
    std::string error;
    if (!read_drop_call(options, &call, &error)) {
        print_error(error);
        return drop_usage_exit;
    }
    if (options.ask_name) {
        if (call.line_port != 1) {
            print_error("--ask-name: the caller's line is not COM1 (a LOCAL run or another port)");
            return drop_usage_exit;
        }
        std::string name, terminal, why;
        if (!drop_ask_name(drop_asking_setting(call.line_setting), options.ask_name_prompt, &name, &terminal, &why)) {
            print_error("no name asked: " + why);
            return drop_no_name_exit;
        }
        call.line_setting = drop_setting_after_asking(call.line_setting, terminal);
        // The line gave the name in code page 437 already, without control codes.
        size_t first = name.find_first_not_of(' ');
        std::string door_name = first == std::string::npos ? "" : name.substr(first, name.find_last_not_of(' ') - first + 1);
        if (!door_name.empty()) {
            dropped_caller.full_name = door_name;
            dropped_caller.real_name = door_name;
            dropped_caller.alias = door_name;
            std::string_view whole = dropped_caller.full_name.view();
            dropped_caller.first_name = whole.substr(0, whole.find(' '));
        }
    }
    if (!make_drop_call(options, &call, &error)) {
        print_error(error);
        return drop_usage_exit;
    }
    host_program_call run = {call.program, call.args, call.env, call.cwd, true};
    int code = host_program.run(run, &error);
    if (call.private_dir && !host_remove_tree(call.system_dir)) print_error(call.system_dir + ": could not be removed");
    if (code < 0) {
        print_error("cannot start " + call.program + " (" + error + ")");
        return drop_usage_exit;
    }
    return code;
}
