// Spare DOS drive letters for host directories, so that every path the kit keeps in a
// 50-character field stays short: X:\NAME instead of a long host path.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// One letter given to a host directory for this call (LINTEL_DRIVE_letter=dir).
struct drop_drive {
    char letter;
    std::string host_dir;
};
extern std::vector<drop_drive> drop_drives;
// Letters that are not spare although no LINTEL_DRIVE_x names them (a template's own).
extern std::string drop_drives_reserved;
void reset_drop_drives();

// The letter behind the host directory: the one it already has, else the next spare one
// from C to Z and then A, B (a letter is spare when LINTEL_DRIVE_x is not set and it is not
// reserved); 0 when none is left.
char drop_drive_for(std::string_view host_dir);
// A host file's short DOS path, its directory behind a letter: "X:\NAME"; empty when no
// letter is left.
std::string drop_dos_path(std::string_view host_file);
// The environment entries that map the letters, LINTEL_DRIVE_X=dir, in the order given.
std::vector<std::string> drop_drive_environment();
