// league.cnf parsing: the table of keys, the member lines, hex keys.
#include "tools/rzleague/league_config.h"

#include <charconv>

static std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

std::string hex_text(const uint8_t* bytes, size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < size; i++) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

static int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool parse_hex(std::string_view text, uint8_t* bytes, size_t size) {
    if (text.size() != 2 * size) return false;
    for (size_t i = 0; i < size; i++) {
        int high = hex_value(text[2 * i]), low = hex_value(text[2 * i + 1]);
        if (high < 0 || low < 0) return false;
        bytes[i] = uint8_t(high * 16 + low);
    }
    return true;
}

// "member = ADDRESS PUBLIC_KEY BOARD NAME": the board's name is the rest of the line.
static bool parse_member(std::string_view value, league_member& member, std::string& why) {
    size_t space = value.find_first_of(" \t");
    if (space == std::string_view::npos) {
        why = "a member is ADDRESS PUBLIC_KEY BOARD_NAME";
        return false;
    }
    if (!parse_ftn_address(value.substr(0, space), member.address)) {
        why = "not an FTN address: " + std::string(value.substr(0, space));
        return false;
    }
    value = trimmed(value.substr(space));
    space = value.find_first_of(" \t");
    std::string_view key = value.substr(0, space);
    if (!parse_hex(key, member.public_key, league_public_key_size)) {
        why = "a member's public key is 64 hex digits";
        return false;
    }
    member.board = space == std::string_view::npos ? std::string_view() : trimmed(value.substr(space));
    if (member.board.empty()) {
        why = "a member needs its board's name after the key";
        return false;
    }
    return true;
}

bool parse_league_config(std::string_view text, league_config& config, std::string& error) {
    config = league_config();
    int line_number = 0;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = trimmed(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        line_number++;
        if (line.empty() || line.front() == '#' || line.front() == ';') continue;
        std::string why;
        size_t equals = line.find('=');
        std::string_view key = trimmed(line.substr(0, equals));
        std::string_view value = equals == std::string_view::npos ? std::string_view() : trimmed(line.substr(equals + 1));
        if (equals == std::string_view::npos) why = "not a key = value line";
        else if (value.empty()) why = std::string(key) + " has no value";
        else if (key == "league") config.league = value;
        else if (key == "board") config.board = value;
        else if (key == "address") {
            config.address_set = parse_ftn_address(value, config.address);
            if (!config.address_set) why = "not an FTN address: " + std::string(value);
        } else if (key == "inbound") config.inbound = value;
        else if (key == "outbound") config.outbound = value;
        else if (key == "bad") config.bad = value;
        else if (key == "packets") config.packets = value;
        else if (key == "secret_key") config.secret_key = value;
        else if (key == "public_key") config.public_key = value;
        else if (key == "bulletin") config.bulletin = value;
        else if (key == "outbound_zone" || key == "bulletin_players") {
            int number = 0;
            auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
            bool whole = ec == std::errc() && ptr == value.data() + value.size();
            if (key == "outbound_zone") {
                if (!whole || number < 1 || number > 4095) why = "outbound_zone is a zone from 1 to 4095";
                else config.outbound_zone = uint16_t(number);
            } else {
                if (!whole || number < 1 || number > 10000) why = "bulletin_players is a number from 1 to 10000";
                else config.bulletin_players = number;
            }
        } else if (key == "member") {
            league_member member;
            if (int(config.members.size()) >= league_max_members) why = "more than 1000 members";
            else if (parse_member(value, member, why)) {
                if (find_member(config, member.address)) why = "member " + ftn_address_text(member.address) + " is listed twice";
                else config.members.push_back(member);
            }
        } else why = "unknown key " + std::string(key);
        if (!why.empty()) {
            error = "line " + std::to_string(line_number) + ": " + why;
            return false;
        }
    }
    return true;
}

bool league_config_complete(const league_config& config, std::string& error) {
    const char* missing = config.league.empty() ? "league"
                          : config.board.empty() ? "board"
                          : !config.address_set ? "address"
                          : config.inbound.empty() ? "inbound"
                          : config.outbound.empty() ? "outbound" : nullptr;
    if (missing) error = std::string("no ") + missing + " setting";
    return !missing;
}

const league_member* find_member(const league_config& config, const ftn_address& address) {
    for (const league_member& member : config.members)
        if (member.address == address) return &member;
    return nullptr;
}

std::string bad_directory(const league_config& config) {
    if (!config.bad.empty()) return config.bad;
    std::string dir = config.inbound;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    size_t slash = dir.rfind('/');
    return slash == std::string::npos ? "bad" : dir.substr(0, slash + 1) + "bad";
}
