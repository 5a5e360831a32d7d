// Drop-file readers: one const table of lines per layout, each row naming the line, its
// kind of value and the caller's field it fills; a lone PCBOARD.SYS is read at its offsets.
#include "tools/rzdrop/drop_file.h"

#include <cstdint>
#include <iterator>
#include <vector>

#include "lintel/support/char_codes.h"
#include "lintel/support/pcboard_layout.h"
#include "platform/host_files.h"
#include "platform/host_small_file.h"
#include "tools/rzdrop/drop_text.h"

// The one record that the readers below fill. parse_drop_file clears it, chooses the reader by
// kind, and afterwards derives the first name if the file gave none. Line layouts go through
// parse_lines, which hands each listed line to apply_line; PCBOARD.SYS is read at fixed offsets
// instead. A failed read can leave the record partly filled, so its contents count only after a
// true result.
drop_caller dropped_caller;

void reset_drop_caller() { dropped_caller = drop_caller{}; }

namespace {

// How the file being parsed is read.
drop_reading reading;

// What a line of a drop file holds.
enum class drop_field {
    comm_type,      // DOOR32.SYS: 0 local, 1 serial, 2 telnet
    comm_handle,    // DOOR32.SYS: the descriptor of the caller's line
    speed,          // a number of bits per second
    speed_text,     // DORINFO: "38400 BAUD,N,8,1", the number first
    com_port,       // COM0 (local) to COM8, with or without a colon
    full_name,      // the real name
    alias,          // DOOR32.SYS, DOOR.SYS: the caller's public name
    first_name,     // DORINFO: first and last name on two lines
    last_name,
    city,
    security,
    minutes_left,
    emulation,      // DOOR32.SYS: 0 ASCII, 1 ANSI, 2 Avatar, 3 RIP, 4 MaxGraphics
    ansi_flag,      // DORINFO: 0 ASCII, 1 or more a graphics terminal
    graphics_code,  // DOOR.SYS: GR, NG or 7E
    page_length,
    node,
    board_name,
    sysop_name,
    sysop_first,    // DORINFO: the sysop's first and last name on two lines
    sysop_last,
};

// Rows are applied in table order, and some fields build on what an earlier row stored, so their
// order is part of the layout.
struct drop_line_rule {
    int line;  // counting from 1
    drop_field field;
};

constexpr drop_line_rule door32_rules[] = {
    {1, drop_field::comm_type},   {2, drop_field::comm_handle},
    {3, drop_field::speed},       {6, drop_field::full_name},
    {7, drop_field::alias},       {8, drop_field::security},
    {9, drop_field::minutes_left}, {10, drop_field::emulation},
    {11, drop_field::node},
};

// DOOR.SYS has 52 lines; the door needs the first 21 and takes the sysop's name from 35
// and the caller's alias from 36 when the file has them.
constexpr drop_line_rule door_sys_rules[] = {
    {1, drop_field::com_port},      {2, drop_field::speed},
    {4, drop_field::node},          {10, drop_field::full_name},
    {11, drop_field::city},         {15, drop_field::security},
    {19, drop_field::minutes_left}, {20, drop_field::graphics_code},
    {21, drop_field::page_length},  {35, drop_field::sysop_name},
    {36, drop_field::alias},
};

// First names must come before last names, because a last name is added to what is already stored.
// No row gives a node; parse_drop_file takes it from the file's name.
constexpr drop_line_rule dorinfo_rules[] = {
    {1, drop_field::board_name},   {2, drop_field::sysop_first},
    {3, drop_field::sysop_last},   {4, drop_field::com_port},
    {5, drop_field::speed_text},   {7, drop_field::first_name},
    {8, drop_field::last_name},    {9, drop_field::city},
    {10, drop_field::ansi_flag},   {11, drop_field::security},
    {12, drop_field::minutes_left},
};

struct drop_layout {
    const drop_line_rule* rules;
    int count;
    int lines_required;
    int name_line;  // where the caller's name is, for the message when it is blank
};

// The result is a view into the same text, so it is valid only as long as that text is.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; }

bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++)
        if (upper(a[i]) != upper(b[i])) return false;
    return true;
}

// Both kinds of slash end a directory, so host paths and DOS paths work alike.
std::string_view base_name(std::string_view path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// A whole decimal number, blanks around it allowed; false for anything else. Values are
// kept within [-999999999, 999999999] so that no later arithmetic overflows.
bool parse_number(std::string_view text, long* value) {
    text = trim(text);
    bool negative = !text.empty() && text.front() == '-';
    if (negative) text.remove_prefix(1);
    // The limit of nine digits is tested before the loop, so v can't pass 999999999 and fits even
    // a 32-bit long. Leading zeros count towards the nine, and a lone "-" is refused as empty.
    if (text.empty() || text.size() > 9) return false;
    long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    *value = negative ? -v : v;
    return true;
}

// The limits are applied while the value is still a long; only then is it narrowed to int.
int clamp(long v, int low, int high) { return v < low ? low : v > high ? high : int(v); }

// A line shown in a message: cut, and control characters as '?'.
std::string shown_text(std::string_view text) {
    std::string s;
    // The cast to unsigned keeps characters from 128 up as they are; as a signed char they would
    // be negative and turn into '?'.
    for (char c : text.substr(0, 20)) s += uint8_t(c) < 32 ? '?' : c;
    if (text.size() > 20) s += "...";
    return s;
}

// The lines of a text file: LF or CR LF ends, a last line without one, a DOS end-of-file
// mark (Ctrl-Z) ending the text.
std::vector<std::string_view> split_lines(std::string_view data) {
    size_t eof = data.find(char(ctrl_z));
    if (eof != std::string_view::npos) data = data.substr(0, eof);
    std::vector<std::string_view> lines;
    while (!data.empty()) {
        // "a\r\n\r\nb" gives "a", "" and "b": empty lines are kept, since the rules find values by
        // line number. Without an LF the position is npos and substr takes the rest.
        size_t lf = data.find('\n');
        std::string_view line = data.substr(0, lf);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // The lines are views into data, which must outlive them.
        lines.push_back(line);
        if (lf == std::string_view::npos) break;
        data.remove_prefix(lf + 1);
    }
    return lines;
}

// Fills the field from the line's text; false with the reason in *why.
bool apply_line(drop_field field, std::string_view text, std::string* why) {
    drop_caller& c = dropped_caller;
    long n = 0;
    auto number = [&](const char* what) {
        if (parse_number(text, &n)) return true;
        *why = std::string(what) + " is not a number: \"" + shown_text(text) + "\"";
        return false;
    };
    std::string_view t = trim(text);
    std::string door_text = drop_door_text(text);
    // A line set elsewhere wins before the file's own is looked at.
    bool line_field = field == drop_field::comm_type || field == drop_field::comm_handle || field == drop_field::com_port;
    if (line_field && reading.line_given) return true;
    switch (field) {
    case drop_field::comm_type:
        if (!number("the comm type")) return false;
        if (n == 0) c.line = drop_line_kind::local;
        else if (n == 1) c.line = drop_line_kind::handle;
        else if (n == 2) c.line = drop_line_kind::telnet;
        else {
            *why = "comm type " + std::to_string(n) + " is none of 0 (local), 1 (serial), 2 (telnet)";
            return false;
        }
        return true;
    case drop_field::comm_handle:
        // A handle that is no descriptor (-1) is judged with the line: the caller is then on
        // standard input and output.
        if (!number("the comm handle")) return false;
        c.handle = clamp(n, -1, 999999);
        return true;
    case drop_field::speed:
        if (!number("the speed")) return false;
        c.speed = clamp(n, 0, 99999);
        return true;
    case drop_field::speed_text: {
        size_t digits = 0;
        while (digits < t.size() && t[digits] >= '0' && t[digits] <= '9') digits++;
        if (digits == 0 || !parse_number(t.substr(0, digits), &n)) {
            *why = "no speed at the start: \"" + shown_text(text) + "\"";
            return false;
        }
        c.speed = clamp(n, 0, 99999);
        return true;
    }
    case drop_field::com_port: {
        std::string_view p = t;
        if (!p.empty() && p.back() == ':') p.remove_suffix(1);
        if (p.size() != 4 || !same_name(p.substr(0, 3), "COM") || p[3] < '0' || p[3] > '8') {
            *why = "not a COM port from COM0 to COM8: \"" + shown_text(text) + "\"";
            return false;
        }
        c.com_port = p[3] - '0';
        c.line = c.com_port == 0 ? drop_line_kind::local : drop_line_kind::com;
        return true;
    }
    case drop_field::full_name:
    case drop_field::first_name:
        c.real_name = door_text;
        return true;
    case drop_field::alias:
        c.alias = door_text;
        return true;
    case drop_field::last_name:
        if (!door_text.empty()) {
            std::string whole(c.real_name.view());
            whole += whole.empty() ? "" : " ";
            whole += door_text;
            c.real_name = whole;
        }
        return true;
    case drop_field::city:
        c.city = door_text;
        return true;
    case drop_field::security:
        if (!number("the security level")) return false;
        c.security_level = clamp(n, 0, 255);
        return true;
    case drop_field::minutes_left:
        if (!number("the minutes left")) return false;
        c.minutes_left = clamp(n, 0, 32767);
        return true;
    case drop_field::emulation:
    case drop_field::ansi_flag:
        if (!number("the graphics mode")) return false;
        c.graphics_mode = n >= 1 ? 'Y' : 'N';
        return true;
    case drop_field::graphics_code:
        c.graphics_mode = same_name(t, "GR") ? 'Y' : same_name(t, "7E") ? '7' : 'N';
        return true;
    case drop_field::page_length:
        if (!number("the page length")) return false;
        c.page_length = clamp(n, 0, 255);
        return true;
    case drop_field::node:
        if (!number("the node number")) return false;
        c.node = clamp(n, 1, 255);
        return true;
    case drop_field::board_name:
        c.board_name = door_text;
        return true;
    case drop_field::sysop_name:
    case drop_field::sysop_first:
        c.sysop_name = door_text;
        return true;
    case drop_field::sysop_last:
        if (!door_text.empty()) {
            std::string whole(c.sysop_name.view());
            whole += whole.empty() ? "" : " ";
            whole += door_text;
            c.sysop_name = whole;
        }
        return true;
    }
    return true;
}

bool parse_lines(const drop_layout& layout, std::string_view shown, std::string_view data, std::string* error) {
    std::vector<std::string_view> lines = split_lines(data);
    if (int(lines.size()) < layout.lines_required) {
        *error = std::string(shown) + " line " + std::to_string(lines.size() + 1) + ": missing (" +
                 (lines.empty() ? std::string("the file is empty")
                                : "the file ends after " + std::to_string(lines.size()) + " lines of " +
                                      std::to_string(layout.lines_required)) +
                 ")";
        return false;
    }
    for (int i = 0; i < layout.count; i++) {
        const drop_line_rule& rule = layout.rules[i];
        if (rule.line > int(lines.size())) continue;  // a line past those required
        std::string why;
        if (!apply_line(rule.field, lines[size_t(rule.line - 1)], &why)) {
            *error = std::string(shown) + " line " + std::to_string(rule.line) + ": " + why;
            return false;
        }
    }
    if (dropped_caller.real_name.empty() && dropped_caller.alias.empty()) {
        *error = std::string(shown) + " line " + std::to_string(layout.name_line) + ": no caller's name";
        return false;
    }
    return true;
}

// The caller must have checked the length first: substr throws when the offset lies past the end
// of the data.
std::string_view text_at(std::string_view data, int offset, int width) {
    return trim(data.substr(size_t(offset), size_t(width)));
}
// Low byte first: the bytes 60 and 0 give 60. The 16-bit cast keeps the sign, so 255 and 255 give
// -1.
int word_at(std::string_view data, int offset) {
    return int16_t(uint8_t(data[size_t(offset)]) | uint8_t(data[size_t(offset + 1)]) << 8);
}

// PCBOARD.SYS from a host: the caller's names, graphics, speed and minutes left; the rest of
// the call (its switches, allowance and log-on time) is made anew for this call.
bool parse_pcboard_sys(std::string_view shown, std::string_view data, std::string* error) {
    constexpr int short_size = sys_caller_part_end + 1;  // the 128 bytes of every PCBoard
    if (int(data.size()) < short_size) {
        *error = std::string(shown) + ": " + std::to_string(data.size()) + " bytes, fewer than the " +
                 std::to_string(short_size) + " of a PCBOARD.SYS";
        return false;
    }
    drop_caller& c = dropped_caller;
    c.real_name = drop_door_text(data.substr(size_t(sys_full_name), size_t(sys_full_name_width)));
    if (c.real_name.empty()) {
        *error = std::string(shown) + " offset " + std::to_string(sys_full_name) + ": no caller's name";
        return false;
    }
    c.first_name = drop_door_text(data.substr(size_t(sys_first_name), size_t(sys_first_name_width)));
    char mode = data[size_t(sys_graphics_mode)];
    c.graphics_mode = mode == 'Y' || mode == '7' ? mode : 'N';
    std::string_view connect = text_at(data, sys_connect_speed, sys_speed_width);
    long speed = 0;
    if (!connect.empty() && upper(connect.front()) == 'L') c.line = drop_line_kind::local;
    else {
        c.line = drop_line_kind::com;
        c.com_port = 1;
        if (parse_number(connect, &speed)) c.speed = clamp(speed, 0, 99999);
    }
    c.minutes_left = clamp(word_at(data, sys_minutes_left), 0, 32767);
    return true;
}

}  // namespace

drop_kind drop_kind_of(std::string_view path) {
    std::string_view name = base_name(path);
    if (same_name(name, "DOOR32.SYS")) return drop_kind::door32_sys;
    if (same_name(name, "DOOR.SYS")) return drop_kind::door_sys;
    if (same_name(name, "PCBOARD.SYS")) return drop_kind::pcboard_sys;
    if (same_name(name, "DORINFO.DEF")) return drop_kind::dorinfo_def;
    // Twelve characters are "DORINFO", one digit and ".DEF". The digit runs from 1 to 9, so
    // DORINFO0.DEF is an unknown name.
    if (name.size() == 12 && same_name(name.substr(0, 7), "DORINFO") && name[7] >= '1' && name[7] <= '9' &&
        same_name(name.substr(8), ".DEF"))
        return drop_kind::dorinfo_def;
    return drop_kind::unknown;
}

int drop_node_of_name(std::string_view path) {
    std::string_view name = base_name(path);
    // DORINFO3.DEF gives node 3; DORINFO.DEF is of the same kind but has eleven characters and no
    // digit, so it gets node 1.
    if (drop_kind_of(name) == drop_kind::dorinfo_def && name.size() == 12) return name[7] - '0';
    return 1;
}

bool parse_drop_file(drop_kind kind, std::string_view shown, std::string_view data, std::string* error,
                     const drop_reading& how) {
    reset_drop_caller();
    reading = how;
    dropped_caller.kind = kind;
    bool ok = false;
    switch (kind) {
    case drop_kind::door32_sys:
        ok = parse_lines({door32_rules, int(std::size(door32_rules)), 11, 6}, shown, data, error);
        break;
    case drop_kind::door_sys:
        ok = parse_lines({door_sys_rules, int(std::size(door_sys_rules)), 21, 10}, shown, data, error);
        break;
    case drop_kind::dorinfo_def:
        dropped_caller.node = drop_node_of_name(shown);
        ok = parse_lines({dorinfo_rules, int(std::size(dorinfo_rules)), 13, 7}, shown, data, error);
        break;
    case drop_kind::pcboard_sys:
        ok = parse_pcboard_sys(shown, data, error);
        break;
    case drop_kind::unknown:
        *error = std::string(shown) + ": not a drop file's name (DOOR32.SYS, DOOR.SYS, DORINFOn.DEF, PCBOARD.SYS)";
        break;
    }
    if (!ok) return false;
    drop_caller& c = dropped_caller;
    bool take_alias = !c.alias.empty() && (!how.real_name || c.real_name.empty());
    c.full_name = take_alias ? c.alias.view() : c.real_name.view();
    if (take_alias || c.first_name.empty()) {
        std::string_view whole = c.full_name.view();
        c.first_name = whole.substr(0, whole.find(' '));
    }
    return true;
}

bool read_drop_file(std::string_view path, std::string* error, const drop_reading& how) {
    drop_kind kind = drop_kind_of(path);
    if (kind == drop_kind::unknown) return parse_drop_file(kind, path, "", error);
    // Found in any case, as the door finds its files: a host may write door32.sys.
    std::string host_path;
    if (host_resolve_path(path, &host_path) != 0) host_path = path;
    std::string data, why;
    if (!host_read_small_file(host_path, drop_file_max_bytes, &data, &why)) {
        *error = std::string(path) + ": cannot be read as a drop file (" + why + ")";
        return false;
    }
    return parse_drop_file(kind, path, data, error, how);
}
