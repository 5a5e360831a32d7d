// PCBOARD.SYS and USERS images written field by field at the kit's own layout offsets, and
// the PCBOARD.DAT lines of a call: a const table for the built-in file, rewrites for a template.
#include "tools/rzdrop/drop_system.h"

#include <cstdio>
#include <vector>

#include "lintel/support/pcboard_layout.h"
#include "tools/rzdrop/drop_drives.h"
#include "tools/rzdrop/drop_file.h"

namespace {

void put_text(std::string& image, int offset, int width, std::string_view text) {
    for (int i = 0; i < width; i++) image[size_t(offset + i)] = size_t(i) < text.size() ? text[size_t(i)] : ' ';
}
void put_word(std::string& image, int offset, int value) {
    image[size_t(offset)] = char(value & 255);
    image[size_t(offset + 1)] = char((value >> 8) & 255);
}
void put_zeros(std::string& image, int offset, int width) {
    for (int i = 0; i < width; i++) image[size_t(offset + i)] = '\0';
}

std::string two_digits(int n) {
    char b[8];
    std::snprintf(b, sizeof b, "%02d", n % 100);
    return b;
}
std::string hh_mm(const host_date_time& t) { return two_digits(t.hour) + ":" + two_digits(t.minute); }
std::string yymmdd(const host_date_time& t) { return two_digits(t.year) + two_digits(t.month) + two_digits(t.day); }

constexpr int mbf_double_size = 8;

}  // namespace

std::string drop_pcboard_sys(const host_date_time& now) {
    const drop_caller& c = dropped_caller;
    std::string image(size_t(sys_caller_part_end + 1), ' ');
    bool local = c.line == drop_line_kind::local;
    // A local call keeps the speeds of a console run; a remote one gives one speed twice,
    // since the hang-up waits longer when the two differ.
    std::string speed = local ? "19200" : std::to_string(c.speed);
    put_text(image, sys_display_switch, sys_switch_width, "-1");
    put_text(image, sys_printer_switch, sys_switch_width, " 0");
    put_text(image, sys_page_bell, sys_switch_width, " 0");
    put_text(image, sys_caller_alarm, sys_switch_width, " 0");
    image[size_t(sys_sysop_flag)] = ' ';
    put_text(image, sys_error_corrected, sys_switch_width, " 0");
    image[size_t(sys_graphics_mode)] = c.graphics_mode;
    put_text(image, sys_port_speed, sys_speed_width, speed);
    put_text(image, sys_connect_speed, sys_speed_width, local ? "Local" : speed);
    put_word(image, sys_user_record_number, 1);
    put_text(image, sys_first_name, sys_first_name_width, c.first_name);
    put_word(image, sys_logon_minute, now.hour * 60 + now.minute);
    put_word(image, sys_time_adjustment, 0);
    put_text(image, sys_logon_time, hh_mm_width, hh_mm(now));
    put_word(image, sys_time_allowed, c.minutes_left);
    put_word(image, sys_download_limit, sys_unlimited_download_k);  // the host keeps the caller's downloads
    image[size_t(sys_conference_byte)] = '\0';
    put_word(image, sys_conference_add_time, 0);
    put_word(image, sys_credit_minutes, 0);
    put_text(image, sys_language, sys_language_width, "");
    put_text(image, sys_full_name, sys_full_name_width, c.full_name);
    put_word(image, sys_minutes_left, c.minutes_left);
    return image;
}

std::string drop_user_record(const host_date_time& now) {
    const drop_caller& c = dropped_caller;
    std::string r(size_t(user_record_size), ' ');
    put_text(r, user_full_name, user_full_name_width, c.full_name);
    put_text(r, user_city, user_city_width, c.city);
    put_text(r, user_last_date_on, yymmdd_width, yymmdd(now));
    put_text(r, user_last_time_on, hh_mm_width, hh_mm(now));
    r[size_t(user_expert_mode)] = 'N';
    r[size_t(user_security_level)] = char(c.security_level);
    put_word(r, user_times_on, 1);
    r[size_t(user_page_length)] = char(c.page_length);
    put_word(r, user_uploads, 0);
    put_word(r, user_downloads, 0);
    put_zeros(r, user_bytes_today, mbf_double_size);
    put_word(r, user_minutes_today, 0);
    put_text(r, user_expiration_date, yymmdd_width, "000000");  // never expires
    r[size_t(user_expired_security)] = '\0';
    r[size_t(user_last_conference)] = '\0';
    put_zeros(r, user_total_downloaded, mbf_double_size);
    put_zeros(r, user_total_uploaded, mbf_double_size);
    // The binary tail (flags to the conference word) starts all zero.
    put_zeros(r, user_flags, user_record_size - user_flags);
    r[size_t(user_work_file_number)] = char(c.node);
    return r;
}

namespace {

// Built-in PCBOARD.DAT lines; a line not in the table is empty.
enum class dat_value { text, users, caller_log, security, com_port, sysop, board, node, local_graphics };
struct dat_line {
    int line;
    dat_value value;
    const char* text;
};
constexpr dat_line builtin_dat_lines[] = {
    {1, dat_value::text, "*** PCBoard Version 14.5 data file ***"},
    {2, dat_value::sysop, nullptr},
    {5, dat_value::local_graphics, nullptr},
    {29, dat_value::users, nullptr},
    {30, dat_value::caller_log, nullptr},
    {33, dat_value::security, nullptr},
    {41, dat_value::text, ""},  // no node status file
    {47, dat_value::text, ""},  // no log-off screen: the host shows its own
    {52, dat_value::com_port, nullptr},
    {56, dat_value::text, "ATH1"},
    {57, dat_value::text, " 0"},
    {61, dat_value::text, " 0"},
    {71, dat_value::text, " 0"},
    {78, dat_value::text, " 0"},
    {81, dat_value::text, " 0"},
    {82, dat_value::text, " 0"},
    {89, dat_value::text, "10"},  // minutes of keyboard inactivity allowed
    {90, dat_value::text, " 0"},  // one node per system directory
    {91, dat_value::node, nullptr},
    {93, dat_value::text, "15"},
    {94, dat_value::board, nullptr},
    {96, dat_value::text, ".ZIP"},
    {110, dat_value::text, "37"},
    {111, dat_value::text, "0"},
    {112, dat_value::text, " 0"},  // no event: the host schedules its own
    {113, dat_value::text, "00:00"},
    {114, dat_value::text, "0"},
    {116, dat_value::text, " 0"},
    {119, dat_value::text, "0"},  // no printer
};
constexpr int builtin_dat_line_count = 150;

// PCBOARD.DAT texts are single lines: a control character in a drop file's name is a blank.
std::string line_safe(std::string_view text) {
    std::string s(text);
    for (char& ch : s)
        if (uint8_t(ch) < 32) ch = ' ';
    return s;
}

std::string port_line_text(int com_port) { return com_port == 0 ? "NONE" : "COM" + std::to_string(com_port); }

std::string dat_text(const dat_line& row, const drop_dat_paths& paths, int com_port) {
    const drop_caller& c = dropped_caller;
    switch (row.value) {
    case dat_value::text: return row.text;
    case dat_value::users: return paths.users;
    case dat_value::caller_log: return paths.caller_log;
    case dat_value::security: return paths.security;
    case dat_value::com_port: return port_line_text(com_port);
    case dat_value::sysop: return c.sysop_name.empty() ? "SYSOP" : line_safe(c.sysop_name);
    case dat_value::board: return c.board_name.empty() ? "BBS" : line_safe(c.board_name);
    case dat_value::node: return std::to_string(c.node);
    case dat_value::local_graphics: return c.graphics_mode == 'Y' ? "-1" : " 0";
    }
    return std::string();
}

constexpr int dat_users_line = 29;
constexpr int dat_caller_log_line = 30;
constexpr int dat_com_port_line = 52;
constexpr int dat_node_line = 91;
constexpr int dat_path_lines[] = {29, 30, 33, 41, 47};

std::vector<std::string> template_lines(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        size_t lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(line);
        if (lf == std::string_view::npos) break;
        text.remove_prefix(lf + 1);
    }
    return lines;
}

}  // namespace

std::string drop_builtin_dat(const drop_dat_paths& paths, int com_port) {
    std::vector<std::string> lines(static_cast<size_t>(builtin_dat_line_count));
    for (const dat_line& row : builtin_dat_lines) lines[size_t(row.line - 1)] = dat_text(row, paths, com_port);
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    return text;
}

bool drop_dat_path_line(int line) {
    for (int l : dat_path_lines)
        if (l == line) return true;
    return false;
}

void drop_reserve_template_drives(std::string_view template_text) {
    std::vector<std::string> lines = template_lines(template_text);
    for (size_t i = 0; i < lines.size(); i++) {
        const std::string& l = lines[i];
        if (!drop_dat_path_line(int(i + 1)) || l.size() < 2 || l[1] != ':') continue;
        char letter = l[0] >= 'a' && l[0] <= 'z' ? char(l[0] - 32) : l[0];
        if (letter >= 'A' && letter <= 'Z' && drop_drives_reserved.find(letter) == std::string::npos)
            drop_drives_reserved += letter;
    }
}

bool drop_template_dat(std::string_view template_text, const drop_dat_paths& paths, int com_port,
                       bool replace_caller_log, std::string* out, std::string* error) {
    std::vector<std::string> lines = template_lines(template_text);
    if (lines.size() < size_t(dat_node_line)) lines.resize(size_t(dat_node_line));
    for (size_t i = 0; i < lines.size(); i++) {
        int number = int(i + 1);
        std::string& l = lines[i];
        if (number == dat_users_line) l = paths.users;
        else if (number == dat_caller_log_line && replace_caller_log) l = paths.caller_log;
        else if (number == dat_com_port_line) l = port_line_text(com_port);
        else if (number == dat_node_line) l = std::to_string(dropped_caller.node);
        else if (drop_dat_path_line(number) && !l.empty() && l[0] == '/') {
            std::string dos = drop_dos_path(l);
            if (dos.empty()) {
                *error = "no spare drive letter left for " + l;
                return false;
            }
            l = dos;
        }
    }
    out->clear();
    for (const std::string& l : lines) *out += l + "\r\n";
    return true;
}
