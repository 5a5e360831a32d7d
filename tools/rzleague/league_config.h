// league.cnf: one "key = value" a line; blank lines and lines starting with '#' or ';' are
// comments. Reading checks every line and names the first one it cannot use.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lintel/support/counted_string.h"
#include "tools/rzleague/league_address.h"
#include "tools/rzleague/league_packet.h"

struct league_member {
    ftn_address address;
    cstr<35> board;
    uint8_t public_key[league_public_key_size] = {};
};

struct league_config {
    cstr<31> league;
    cstr<35> board;
    ftn_address address;
    bool address_set = false;
    std::string inbound, outbound, bad;
    uint16_t outbound_zone = 0;        // the outbound's own zone; 0 = this board's zone
    std::string packets = "league.out";
    std::string secret_key = "league.key";
    std::string public_key = "league.pub";
    std::string bulletin = "league.blt";
    int bulletin_players = 100;
    std::vector<league_member> members;
};

// The most members a league may list; beyond that a config line is refused.
constexpr int league_max_members = 1000;

// Parses the text into config; false with "line N: ..." in error on the first bad line.
bool parse_league_config(std::string_view text, league_config& config, std::string& error);
// The settings every command but keygen needs; false with the missing key named in error.
bool league_config_complete(const league_config& config, std::string& error);
// The member with that address, or nullptr.
const league_member* find_member(const league_config& config, const ftn_address& address);
// The directory refused packets go to: the bad setting, else "bad" beside the inbound.
std::string bad_directory(const league_config& config);

// Key bytes as lower-case hex and back (false unless exactly 2 * size hex digits).
std::string hex_text(const uint8_t* bytes, size_t size);
bool parse_hex(std::string_view text, uint8_t* bytes, size_t size);
