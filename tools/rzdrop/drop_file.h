// The drop files BBS hosts write for a door (DOOR32.SYS, DOOR.SYS, DORINFOn.DEF and a lone
// PCBOARD.SYS): recognised by name, read by their published line layouts into one record.
#pragma once
#include <string>
#include <string_view>

#include "lintel/support/counted_string.h"

enum class drop_kind { unknown, door32_sys, door_sys, dorinfo_def, pcboard_sys };

// How the caller reaches the door.
enum class drop_line_kind {
    local,   // at the host's own console: no line
    com,     // the COM port in drop_caller::com_port, behind its LINTEL_COMn
    handle,  // the inherited descriptor drop_caller::handle, a serial line
    telnet,  // the inherited descriptor drop_caller::handle, a telnet socket
};

// What a drop file tells about the call. Capacities are those of the PCBoard fields the
// values go to; a longer value is cut.
struct drop_caller {
    drop_kind kind = drop_kind::unknown;
    cstr<25> full_name;   // the name the door knows the caller by: the alias or the real name
    cstr<15> first_name;  // of full_name, unless the file names it
    cstr<25> real_name;
    cstr<25> alias;       // empty when the file gives none
    cstr<24> city;
    int security_level = 10;   // 0 to 255
    int minutes_left = 0;      // 0 to 32767
    char graphics_mode = 'N';  // Y (ANSI), N, or 7 (seven-bit line)
    int page_length = 23;      // 0 to 255
    int node = 1;              // 1 to 255
    int speed = 0;             // bits per second, 0 to 99999 (the 5-character field)
    drop_line_kind line = drop_line_kind::local;
    int com_port = 0;          // 1 to 8 for drop_line_kind::com
    int handle = -1;           // for drop_line_kind::handle and telnet; -1 when none
    cstr<80> board_name;       // empty when the file does not name it
    cstr<80> sysop_name;
};
extern drop_caller dropped_caller;
void reset_drop_caller();

// The kind of drop file a path names, by its last component in any case.
drop_kind drop_kind_of(std::string_view path);
// The node a DORINFOn.DEF name gives (n, or 1 for DORINFO.DEF); 1 for every other name.
int drop_node_of_name(std::string_view path);

// The largest drop file read: the longest layout, DOOR.SYS, is about 1 KB.
constexpr int drop_file_max_bytes = 8192;

// How a drop file is read.
struct drop_reading {
    bool real_name = false;   // the real name is the door's name, not the alias
    bool line_given = false;  // the caller's line is set elsewhere: its lines are not judged
};

// Fills dropped_caller from the file's contents; `shown` names the file in the error text,
// which reads "SHOWN line N: what is wrong" (for PCBOARD.SYS "SHOWN: ..." or "SHOWN offset N: ...").
// The caller's alias is the name the door gets where the file gives one. Texts are taken as
// drop_door_text makes them.
bool parse_drop_file(drop_kind kind, std::string_view shown, std::string_view data, std::string* error,
                     const drop_reading& how = {});
// Reads the file at path (a host path, found in any case) and parses it; a file that cannot
// be read, is no regular file or is longer than drop_file_max_bytes, or a name that is not a
// drop file's, is an error naming the path.
bool read_drop_file(std::string_view path, std::string* error, const drop_reading& how = {});
