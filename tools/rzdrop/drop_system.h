// The PCBoard system directory made for one call: PCBOARD.SYS and the caller's USERS
// record filled from the drop file, and PCBOARD.DAT built in or from a sysop's template.
#pragma once
#include <string>
#include <string_view>

#include "platform/host_clock.h"

// The 128-byte PCBOARD.SYS of the dropped caller, logged on at `now`, USERS record 1.
std::string drop_pcboard_sys(const host_date_time& now);
// The caller's 400-byte USERS record: the drop file's values, the rest as for a new caller.
std::string drop_user_record(const host_date_time& now);

// The DOS paths PCBOARD.DAT gives for the call's own files.
struct drop_dat_paths {
    std::string users;       // X:\USERS
    std::string caller_log;  // Y:\CALLER, in the door's directory
    std::string security;    // X:\FSEC
};

// A whole PCBOARD.DAT (150 lines, CR LF) for the call: its files at the paths given, board
// and sysop names from the caller's values where they are set, the caller on COMn (0: none).
std::string drop_builtin_dat(const drop_dat_paths& paths, int com_port);

// The lines of a template PCBOARD.DAT that hold paths.
bool drop_dat_path_line(int line);
// Reserves the drive letters the template's path lines use (drop_drives_reserved).
void drop_reserve_template_drives(std::string_view template_text);
// The template with the USERS line pointing at the call's USERS file, the port line at
// COMn (NONE for 0), the node line at the drop file's node, the caller log line at
// paths.caller_log when replace_caller_log, and every host path in a path line (one
// beginning with /) behind a drive letter; everything else as its sysop wrote it. False when
// no letter was left (*error names the path).
bool drop_template_dat(std::string_view template_text, const drop_dat_paths& paths, int com_port,
                       bool replace_caller_log, std::string* out, std::string* error);
