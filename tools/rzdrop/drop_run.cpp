// The order of a dropped call: read and check everything, then make the system directory,
// run rzdoor in the door's directory, remove the directory again, hand back the exit code.
#include "tools/rzdrop/drop_run.h"

#include <cstdio>

#include "platform/host_clock.h"
#include "platform/host_env.h"
#include "platform/host_files.h"
#include "platform/host_program.h"
#include "tools/common/tool_files.h"
#include "tools/rzdrop/drop_drives.h"
#include "tools/rzdrop/drop_file.h"
#include "tools/rzdrop/drop_system.h"

namespace {

constexpr const char* usage_text =
    "usage: rzdrop [--system-dir DIR] [--dat FILE] DROP_FILE CONFIG_FILE\n"
    "  Runs the Rhymaze door for the caller that DROP_FILE (DOOR32.SYS, DOOR.SYS,\n"
    "  DORINFOn.DEF or PCBOARD.SYS) describes, with CONFIG_FILE (RZ.CNF) in the door's\n"
    "  directory, and exits with the door's exit code.\n"
    "  --system-dir DIR  make the PCBoard system directory in DIR and keep it\n"
    "  --dat FILE        PCBOARD.DAT template (default: PCBOARD.DAT beside CONFIG_FILE)\n";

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

}  // namespace

bool parse_drop_options(const std::vector<std::string>& args, drop_options* options) {
    std::vector<std::string> positional;
    for (size_t i = 0; i < args.size(); i++) {
        const std::string& a = args[i];
        if ((a == "--system-dir" || a == "--dat") && i + 1 < args.size()) {
            (a == "--dat" ? options->dat_template : options->system_dir) = args[++i];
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

bool prepare_drop_call(const drop_options& options, drop_call* call, std::string* error) {
    reset_drop_drives();
    *call = drop_call{};
    if (!read_drop_file(options.drop_file, error)) return false;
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

    // The caller's line. A LINTEL_COM1 set by the host always wins: the call is remote on COM1.
    bool local_run = false;
    if (host_env_is_set("LINTEL_COM1")) {
        caller.line = drop_line_kind::com;
        caller.com_port = 1;
    } else if (caller.line == drop_line_kind::handle || caller.line == drop_line_kind::telnet) {
        if (!host_descriptor_is_open(caller.handle)) {
            *error = options.drop_file + " line 2: comm handle " + std::to_string(caller.handle) +
                     " is not open in this process";
            return false;
        }
        call->env.push_back("LINTEL_COM1=fd:" + std::to_string(caller.handle) +
                            (caller.line == drop_line_kind::telnet ? ",telnet" : ""));
        caller.com_port = 1;
    } else if (caller.line == drop_line_kind::local) {
        local_run = true;
        caller.com_port = 0;
    }

    // Drive letters: the template's own first, then the system and the door directories.
    drop_reserve_template_drives(template_text);
    std::string system_dir;
    if (options.system_dir.empty()) {
        std::string why;
        system_dir = host_make_private_directory("rzdrop.", &why);
        if (system_dir.empty()) {
            *error = "cannot make a private system directory (" + why + ")";
            return false;
        }
        call->private_dir = true;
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
    drop_dat_paths paths = {system_dos + "USERS", system_dos + "CALLER", system_dos + "FSEC"};

    std::string dat;
    if (template_text.empty() && template_path.empty()) {
        dat = drop_builtin_dat(paths, caller.com_port);
    } else {
        std::string why;
        if (!drop_template_dat(template_text, paths, caller.com_port, &dat, &why))
            return fail(template_path + ": " + why);
    }

    host_date_time now = host_now();
    std::string why;
    if (!write_system_file(system_dir, "PCBOARD.SYS", drop_pcboard_sys(now), &why) ||
        !write_system_file(system_dir, "USERS", drop_user_record(now), &why) ||
        !write_system_file(system_dir, "PCBOARD.DAT", dat, &why))
        return fail(why);
    // The built-in PCBOARD.DAT's caller log and file security list start empty.
    if (template_path.empty()) {
        for (const char* name : {"CALLER", "FSEC"})
            if (!file_exists(system_dir + "/" + name) && !write_system_file(system_dir, name, "", &why))
                return fail(why);
    }

    call->program = door_program();
    call->args = {std::string{door_letter, ':', '\\'} + name_of(config), system_dos};
    if (local_run) call->args.push_back("LOCAL");
    std::vector<std::string> drives = drop_drive_environment();
    call->env.insert(call->env.begin(), drives.begin(), drives.end());
    call->cwd = door_dir;
    return true;
}

int run_rzdrop(const std::vector<std::string>& args) {
    // A hang-up during the preparations must not leave the private directory behind.
    host_program_hold_signals();
    drop_options options;
    if (!parse_drop_options(args, &options)) {
        std::fputs(usage_text, stderr);
        return drop_usage_exit;
    }
    drop_call call;
    std::string error;
    if (!prepare_drop_call(options, &call, &error)) {
        std::fprintf(stderr, "rzdrop: %s\n", error.c_str());
        return drop_usage_exit;
    }
    host_program_call run = {call.program, call.args, call.env, call.cwd};
    int code = host_program.run(run, &error);
    if (call.private_dir && !host_remove_tree(call.system_dir))
        std::fprintf(stderr, "rzdrop: %s: could not be removed\n", call.system_dir.c_str());
    if (code < 0) {
        std::fprintf(stderr, "rzdrop: cannot start %s (%s)\n", call.program.c_str(), error.c_str());
        return drop_usage_exit;
    }
    return code;
}
