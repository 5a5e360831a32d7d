// Path texts: joining with backslashes, directory and name parts, DOS wildcard matching.
#include "lintel/support/dos_path.h"

#include "lintel/support/text_edit.h"

cstr<50> make_path(std::string_view directory, std::string_view file_name) {
    cstr<50> out(directory);
    if (out.empty() || out.last() != '\\') out.append("\\");
    out.append(file_name);
    upper_case(out);
    return out;
}

cstr<50> make_path3(std::string_view directory, std::string_view base, std::string_view extension) {
    cstr<50> out(directory);
    out.append(base);
    out.append(extension);
    upper_case(out);
    return out;
}

cstr<50> path_directory(std::string_view path) {
    cstr<50> text(path);
    int end = 0;
    for (int i = 1; i <= text.size(); i++)
        if (text.at1(i) == '\\' || (i == 2 && text.at1(i) == ':')) end = i;
    text.cut(end);
    if (text.size() > 0 && text.last() == '\\') text.cut(text.size() - 1);
    return text;
}

cstr<50> strip_directory(std::string_view path) {
    cstr<50> original(path);
    cstr<50> text(path);
    for (int i = 1; i <= text.size(); i++)
        if (text.at1(i) == '/') text.set_at1(i, '\\');
    bool has_drive_or_root = text.size() <= 2 || text.at1(2) == ':' || text.at1(1) == '\\';
    if (!has_drive_or_root || text.at1(1) < 'A') return original;
    int start = 0;
    for (int i = 1; i <= text.size(); i++)
        if (text.at1(i) == '\\' || text.at1(i) == ':') start = i;
    return text.substr1(start + 1, text.size() - start);
}

namespace {

constexpr int name_max = 12;

bool match_from(const cstr<13>& pattern, int p, const cstr<13>& name, int n) {
    for (;;) {
        if (p > pattern.size()) return name.at1(n) == ' ';
        uint8_t pc = pattern.at1(p);
        uint8_t nc = name.at1(n);
        if (pc == nc) {
            p++;
            n++;
            continue;
        }
        if (nc == ' ') return false;
        if (pc == '?') {
            p++;
            n++;
            continue;
        }
        if (pc != '*') return false;
        if (p == pattern.size()) return true;
        for (int k = n; name.at1(k) != ' ' && k <= name.size(); k++)
            if (match_from(pattern, p + 1, name, k)) return true;
        return false;
    }
}

}  // namespace

bool wildcard_match(std::string_view pattern, std::string_view file_name) {
    if (!pattern.empty() && pattern[0] == '*') {
        if (pattern == "*.*") return true;
        if (pattern == "*.") {
            size_t dot = file_name.find('.');
            return dot == std::string_view::npos || dot + 1 > 9;
        }
    }
    cstr<13> pat(pattern);
    cstr<13> name(file_name.substr(0, file_name.size() < size_t(name_max) ? file_name.size() : size_t(name_max)));
    if (name.empty() || name.last() != ' ') name.append_char(' ');
    upper_case(name);
    return match_from(pat, 1, name, 1);
}
