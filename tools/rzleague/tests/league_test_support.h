// What the league's tests share: key pairs, a league of boards in a scratch directory,
// packets of given players, rz.usr records.
#pragma once
#include <gtest/gtest.h>
#include <sodium.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lintel/support/byte_fields.h"
#include "platform/host_files.h"
#include "tests/support/scratch_dir.h"
#include "tools/rzleague/league_config.h"
#include "tools/rzleague/league_packet.h"

struct test_keys {
    uint8_t public_key[league_public_key_size];
    uint8_t secret_key[league_secret_key_size];
    test_keys() {
        EXPECT_GE(sodium_init(), 0);
        crypto_sign_keypair(public_key, secret_key);
    }
    std::string public_hex() const { return hex_text(public_key, league_public_key_size); }
};

inline ftn_address address_of(const char* text) {
    ftn_address a;
    EXPECT_TRUE(parse_ftn_address(text, a)) << text;
    return a;
}

inline league_player player(const char* name, int32_t points, int32_t won = 0, const char* date = "01-02-27") {
    league_player p;
    p.name = name;
    p.points = points;
    p.games_won = won;
    p.last_date = date;
    return p;
}

inline std::string packet_from(const char* sender, uint64_t sequence, const std::vector<league_player>& players,
                               const test_keys& keys, const char* league = "Test League") {
    packet_header h;
    h.league = league;
    h.sender = address_of(sender);
    h.sequence = sequence;
    h.created = {2027, 1, 3, 12, 0, 0};
    return write_packet(h, players, keys.secret_key);
}

// An rz.usr record as the door writes it.
inline std::string usr_record(const char* name, int32_t points, const char* date = "01-02-27") {
    uint8_t image[52] = {};
    put_counted<24>(image, 0, name);
    put_counted<8>(image, 33, date);
    put_u32(image, 44, uint32_t(points));
    return std::string(reinterpret_cast<char*>(image), 52);
}

inline std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Board 1:1/1 ("Home") in a league with members 1:1/2 ("Board B") and 1:1/3 ("Board C"),
// inbound and outbound under the scratch directory.
struct league_site {
    scratch_dir dir;
    test_keys home, b, c;
    league_config config;
    league_site() {
        reset_host_files();
        std::filesystem::create_directories(dir.path / "in");
        std::string text = "league = Test League\nboard = Home\naddress = 1:1/1\n"
                           "inbound = " + (dir.path / "in").string() + "\noutbound = " +
                           (dir.path / "out").string() + "\n" +
                           "member = 1:1/1 " + home.public_hex() + " Home\n" +
                           "member = 1:1/2 " + b.public_hex() + " Board B\n" +
                           "member = 1:1/3 " + c.public_hex() + " Board C\n";
        dir.write("league.cnf", text);
        std::string error;
        EXPECT_TRUE(parse_league_config(text, config, error)) << error;
    }
    ~league_site() { reset_host_files(); }
    void deliver(const std::string& name, const std::string& bytes) const { dir.write("in/" + name, bytes); }
    std::vector<std::string> names_in(const char* sub) const {
        std::vector<std::string> names;
        std::error_code ec;
        for (auto& e : std::filesystem::directory_iterator(dir.path / sub, ec)) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
};
