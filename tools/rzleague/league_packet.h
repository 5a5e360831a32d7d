// The league's score packet: a header, the players, an Ed25519 signature over all of it.
// Written and read byte by byte at the offsets below (little-endian); the man page
// rzleague(1) documents the same layout for other implementations.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lintel/support/counted_string.h"
#include "tools/rzleague/league_address.h"

constexpr char packet_magic[4] = {'R', 'Z', 'L', 'P'};
constexpr uint16_t packet_version = 1;

// Header offsets.
constexpr int packet_magic_offset = 0;      // 4 bytes "RZLP"
constexpr int packet_version_offset = 4;    // 16-bit
constexpr int packet_league_offset = 6;     // counted string[31]
constexpr int packet_sender_offset = 38;    // zone, net, node, point: 16-bit each
constexpr int packet_sequence_offset = 46;  // 64-bit, grows with every packet of the sender
constexpr int packet_time_offset = 54;      // year 16-bit, month, day, hour, minute, second
constexpr int packet_count_offset = 61;     // 32-bit, number of records
constexpr int packet_header_size = 65;

// Record offsets (each record 42 bytes, right after the header).
constexpr int record_name_offset = 0;       // counted string[24], as in rz.usr
constexpr int record_points_offset = 25;    // 32-bit signed
constexpr int record_won_offset = 29;       // 32-bit signed
constexpr int record_date_offset = 33;      // counted string[8], MM-DD-YY
constexpr int packet_record_size = 42;

constexpr int packet_signature_size = 64;   // after the last record, over every byte before it
constexpr int league_public_key_size = 32;
constexpr int league_secret_key_size = 64;  // the seed followed by the public key

// A board sends at most this many players; a packet that says it holds more is refused
// before its records are read, and so is a file larger than such a packet can be.
constexpr uint32_t league_max_players = 20000;
constexpr uint32_t packet_max_size =
    packet_header_size + league_max_players * packet_record_size + packet_signature_size;

constexpr int league_name_capacity = 31;

struct league_player {
    cstr<24> name;
    int32_t points = 0;
    int32_t games_won = 0;
    cstr<8> last_date;
};

struct packet_time {
    uint16_t year = 0;
    uint8_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

struct packet_header {
    cstr<31> league;
    ftn_address sender;
    uint64_t sequence = 0;
    packet_time created;
    uint32_t count = 0;
};

// The signed packet for the players (at most league_max_players of them are written).
std::string write_packet(const packet_header& header, const std::vector<league_player>& players,
                         const uint8_t secret_key[league_secret_key_size]);

// Why a packet is refused, in the order the reader checks.
enum packet_verdict : int {
    packet_ok,
    packet_cut_off,          // shorter than its header and signature, or than its records
    packet_not_league,       // no league packet's magic: damaged, or another program's file
    packet_unknown_version,
    packet_over_cap,         // more than league_max_players records
    packet_trailing_bytes,   // longer than its records and signature: damaged
    packet_bad_record,       // a length byte beyond its field
    packet_bad_signature,
    packet_other_league,     // judged against the config: another league's name
    packet_not_member,       // from no member's address (or from this board's own)
};
const char* packet_verdict_text(packet_verdict verdict);

// Reads the header and checks the layout: magic, version, count, exact size, every record's
// length bytes. The signature is checked separately, once the sender's key is known.
packet_verdict read_packet_header(std::string_view bytes, packet_header& header);
// True when the packet's last 64 bytes are the sender's signature of all bytes before them.
bool packet_signature_good(std::string_view bytes, const uint8_t public_key[league_public_key_size]);
// The packet's signature (its last 64 bytes); the packet must have passed read_packet_header.
std::string_view packet_signature(std::string_view bytes);
// Record i (0-based) of a packet that passed read_packet_header.
league_player packet_record(std::string_view bytes, uint32_t i);

// Record image <-> player, shared with league.dat, which stores the same records.
void put_player_record(uint8_t* image, const league_player& player);
league_player get_player_record(const uint8_t* image);
bool player_record_sound(const uint8_t* image);
