// Drive letters handed out for the call, each checked against the environment and against
// the letters a PCBOARD.DAT template uses itself.
#include "tools/rzdrop/drop_drives.h"

#include "platform/host_env.h"

// Holds the letters given out so far, in that order; drop_drive_for is what adds to it, and
// drop_drive_environment turns it into entries. Reserved letters must be set before the first
// request, as a letter already given isn't checked again.
std::vector<drop_drive> drop_drives;
std::string drop_drives_reserved;

void reset_drop_drives() {
    drop_drives.clear();
    drop_drives_reserved.clear();
}

namespace {

constexpr char letter_order[] = "CDEFGHIJKLMNOPQRSTUVWXYZAB";

bool spare(char letter) {
    if (drop_drives_reserved.find(letter) != std::string::npos) return false;
    for (const drop_drive& d : drop_drives)
        if (d.letter == letter) return false;
    std::string name = "LINTEL_DRIVE_";
    name += letter;
    return !host_env_is_set(name);
}

// Makes "/srv/a/" and "/srv/a" share one letter; a lone "/" is kept.
std::string without_trailing_slash(std::string_view dir) {
    std::string d(dir);
    while (d.size() > 1 && d.back() == '/') d.pop_back();
    return d;
}

}  // namespace

char drop_drive_for(std::string_view host_dir) {
    std::string dir = without_trailing_slash(host_dir);
    for (const drop_drive& d : drop_drives)
        if (d.host_dir == dir) return d.letter;
    for (const char* l = letter_order; *l; l++) {
        if (!spare(*l)) continue;
        // Recording the letter makes it taken for the next search and lets the same directory find
        // it again.
        drop_drives.push_back({*l, dir});
        return *l;
    }
    return 0;
}

std::string drop_dos_path(std::string_view host_file) {
    size_t slash = host_file.find_last_of('/');
    if (slash == std::string_view::npos) return std::string();
    // A file directly under the root has its slash at 0, where the cut would leave an empty
    // directory.
    std::string_view dir = slash == 0 ? std::string_view("/") : host_file.substr(0, slash);
    std::string_view name = host_file.substr(slash + 1);
    char letter = drop_drive_for(dir);
    if (letter == 0) return std::string();
    std::string path = {letter, ':', '\\'};
    return path + std::string(name);
}

std::vector<std::string> drop_drive_environment() {
    std::vector<std::string> env;
    for (const drop_drive& d : drop_drives) env.push_back(std::string("LINTEL_DRIVE_") + d.letter + "=" + d.host_dir);
    return env;
}
