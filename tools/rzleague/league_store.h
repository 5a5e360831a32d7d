// league.dat: the latest packet taken from each member, as sections of records. Read by
// section headers (records are skipped by seeking) and rewritten whole, beside the old file.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host_files.h"
#include "tools/common/tool_files.h"
#include "tools/rzleague/league_packet.h"

constexpr char store_magic[4] = {'R', 'Z', 'L', 'D'};
constexpr uint16_t store_version = 1;
constexpr int store_header_size = 10;          // magic, version 16-bit, section count 32-bit

// Section header offsets; the section's records (42 bytes each, as in a packet) follow.
constexpr int section_address_offset = 0;      // zone, net, node, point: 16-bit each
constexpr int section_sequence_offset = 8;     // 64-bit
constexpr int section_key_offset = 16;         // the public key the packet was checked with
constexpr int section_signature_offset = 48;   // the packet's signature
constexpr int section_time_offset = 112;       // the packet's creation time, 7 bytes
constexpr int section_count_offset = 119;      // 32-bit
constexpr int section_header_size = 123;

struct store_section {
    ftn_address address;
    uint64_t sequence = 0;
    uint8_t public_key[league_public_key_size] = {};
    uint8_t signature[packet_signature_size] = {};
    packet_time created;
    uint32_t count = 0;
    uint32_t records_offset = 0;  // where the records start in the file
};

// The section headers of league.dat; a missing file is an empty league. False with the
// reason in error when the file cannot be read or does not hold what its headers say.
bool read_store_index(std::string_view path, std::vector<store_section>& sections, std::string& error);

// Reads the section's records from an open league.dat, batch by batch, into fn(player).
template <typename Fn>
int read_section_records(int16_t handle, const store_section& section, Fn fn);

// Section header image.
void put_section_header(uint8_t* image, const store_section& section);
void put_store_header(uint8_t* image, uint32_t sections);

// How a packet stands against what league.dat (or an earlier packet of this run) holds for
// its member.
enum merge_outcome : int {
    merge_newer,      // taken: it replaces what is held
    merge_duplicate,  // the same packet again: nothing changes
    merge_older,      // an older or replayed sequence number: nothing changes
    merge_conflict,   // the held sequence number with other contents: refused
};
// held is nullptr when nothing is held for the member. A key other than the one the held
// packet was checked with starts the member's history anew (its old packets no longer
// verify), so its first good packet is newer whatever its sequence number.
merge_outcome judge_against(const store_section* held, uint64_t sequence, std::string_view signature,
                            const uint8_t public_key[league_public_key_size]);

template <typename Fn>
int read_section_records(int16_t handle, const store_section& section, Fn fn) {
    int rc = host_file_seek(handle, int32_t(section.records_offset), host_seek_start, nullptr);
    if (rc) return rc;
    uint8_t batch[1024 * packet_record_size];
    uint32_t left = section.count;
    while (left) {
        uint32_t n = left < 1024 ? left : 1024;
        int32_t done = 0;
        rc = host_file_read(handle, batch, int32_t(n * packet_record_size), &done);
        if (rc) return rc;
        if (done != int32_t(n * packet_record_size)) return dos_general_failure;
        for (uint32_t i = 0; i < n; i++) fn(get_player_record(batch + i * packet_record_size));
        left -= n;
    }
    return dos_ok;
}
