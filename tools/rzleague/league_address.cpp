// FTN address text and BSO outbound names.
#include "tools/rzleague/league_address.h"

#include <charconv>
#include <cstdio>

// Reads a decimal number at the front of text up to the end or a stop character.
static bool take_number(std::string_view& text, uint32_t max, uint16_t& out) {
    uint32_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end == text.data() || value > max) return false;
    out = uint16_t(value);
    text.remove_prefix(size_t(end - text.data()));
    return true;
}

static bool take_char(std::string_view& text, char c) {
    if (text.empty() || text.front() != c) return false;
    text.remove_prefix(1);
    return true;
}

bool parse_ftn_address(std::string_view text, ftn_address& out) {
    out = ftn_address();
    size_t at = text.find('@');
    if (at != std::string_view::npos) text = text.substr(0, at);
    ftn_address a;
    if (!take_number(text, 4095, a.zone) || a.zone == 0 || !take_char(text, ':')) return false;
    if (!take_number(text, 65535, a.net) || !take_char(text, '/')) return false;
    if (!take_number(text, 65535, a.node)) return false;
    if (take_char(text, '.') && !take_number(text, 65535, a.point)) return false;
    if (!text.empty()) return false;
    out = a;
    return true;
}

std::string ftn_address_text(const ftn_address& a) {
    char text[48];
    if (a.point)
        std::snprintf(text, sizeof text, "%u:%u/%u.%u", a.zone, a.net, a.node, a.point);
    else
        std::snprintf(text, sizeof text, "%u:%u/%u", a.zone, a.net, a.node);
    return text;
}

static std::string zone_directory(std::string_view outbound, uint16_t default_zone, uint16_t zone) {
    std::string dir(outbound);
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    if (zone != default_zone) {
        char ext[8];
        std::snprintf(ext, sizeof ext, ".%03x", zone);
        dir += ext;
    }
    return dir;
}

std::string bso_node_directory(std::string_view outbound, uint16_t default_zone, const ftn_address& a) {
    std::string dir = zone_directory(outbound, default_zone, a.zone);
    if (a.point) {
        char name[16];
        std::snprintf(name, sizeof name, "/%04x%04x.pnt", a.net, a.node);
        dir += name;
    }
    return dir;
}

std::string bso_node_path(std::string_view outbound, uint16_t default_zone, const ftn_address& a) {
    char name[16];
    if (a.point)
        std::snprintf(name, sizeof name, "/0000%04x", a.point);
    else
        std::snprintf(name, sizeof name, "/%04x%04x", a.net, a.node);
    return bso_node_directory(outbound, default_zone, a) + name;
}
