// Score packets: writing and signing, and the reader's checks of every field.
#include "tools/rzleague/league_packet.h"

#include <sodium.h>

#include <cstring>

#include "lintel/support/byte_fields.h"

void put_player_record(uint8_t* image, const league_player& player) {
    std::memset(image, 0, packet_record_size);
    put_counted<24>(image, record_name_offset, player.name.view());
    put_u32(image, record_points_offset, uint32_t(player.points));
    put_u32(image, record_won_offset, uint32_t(player.games_won));
    put_counted<8>(image, record_date_offset, player.last_date.view());
}

league_player get_player_record(const uint8_t* image) {
    league_player player;
    player.name = get_counted<24>(image, record_name_offset);
    player.points = get_i32(image, record_points_offset);
    player.games_won = get_i32(image, record_won_offset);
    player.last_date = get_counted<8>(image, record_date_offset);
    return player;
}

bool player_record_sound(const uint8_t* image) {
    return image[record_name_offset] <= 24 && image[record_date_offset] <= 8;
}

std::string write_packet(const packet_header& header, const std::vector<league_player>& players,
                         const uint8_t secret_key[league_secret_key_size]) {
    uint32_t count = players.size() < league_max_players ? uint32_t(players.size()) : league_max_players;
    std::string bytes(packet_header_size + size_t(count) * packet_record_size + packet_signature_size, '\0');
    uint8_t* image = reinterpret_cast<uint8_t*>(bytes.data());
    std::memcpy(image + packet_magic_offset, packet_magic, 4);
    put_u16(image, packet_version_offset, packet_version);
    put_counted<31>(image, packet_league_offset, header.league.view());
    put_u16(image, packet_sender_offset, header.sender.zone);
    put_u16(image, packet_sender_offset + 2, header.sender.net);
    put_u16(image, packet_sender_offset + 4, header.sender.node);
    put_u16(image, packet_sender_offset + 6, header.sender.point);
    put_u64(image, packet_sequence_offset, header.sequence);
    put_u16(image, packet_time_offset, header.created.year);
    image[packet_time_offset + 2] = header.created.month;
    image[packet_time_offset + 3] = header.created.day;
    image[packet_time_offset + 4] = header.created.hour;
    image[packet_time_offset + 5] = header.created.minute;
    image[packet_time_offset + 6] = header.created.second;
    put_u32(image, packet_count_offset, count);
    for (uint32_t i = 0; i < count; i++)
        put_player_record(image + packet_header_size + size_t(i) * packet_record_size, players[i]);
    size_t signed_size = bytes.size() - packet_signature_size;
    crypto_sign_detached(image + signed_size, nullptr, image, signed_size, secret_key);
    return bytes;
}

const char* packet_verdict_text(packet_verdict verdict) {
    switch (verdict) {
    case packet_ok: return "good";
    case packet_cut_off: return "cut off (shorter than its records and signature)";
    case packet_not_league: return "not a league packet (damaged, or another program's file)";
    case packet_unknown_version: return "a packet format version this rzleague does not know";
    case packet_over_cap: return "more players than the cap of 20000";
    case packet_trailing_bytes: return "damaged (bytes after its signature)";
    case packet_bad_record: return "damaged (a record's length byte beyond its field)";
    case packet_bad_signature: return "bad signature (changed on the way, or not signed by the member's key)";
    case packet_other_league: return "of another league";
    case packet_not_member: return "not from a member of the league";
    }
    return "refused";
}

packet_verdict read_packet_header(std::string_view bytes, packet_header& header) {
    header = packet_header();
    const uint8_t* image = reinterpret_cast<const uint8_t*>(bytes.data());
    // The magic first, so that a stranger's short file is named as such.
    if (bytes.size() < 4) return bytes.empty() || std::memcmp(image, packet_magic, bytes.size()) != 0
                                     ? packet_not_league : packet_cut_off;
    if (std::memcmp(image + packet_magic_offset, packet_magic, 4) != 0) return packet_not_league;
    if (bytes.size() < size_t(packet_header_size + packet_signature_size)) return packet_cut_off;
    if (get_u16(image, packet_version_offset) != packet_version) return packet_unknown_version;
    if (image[packet_league_offset] > league_name_capacity) return packet_not_league;
    header.league = get_counted<31>(image, packet_league_offset);
    header.sender.zone = get_u16(image, packet_sender_offset);
    header.sender.net = get_u16(image, packet_sender_offset + 2);
    header.sender.node = get_u16(image, packet_sender_offset + 4);
    header.sender.point = get_u16(image, packet_sender_offset + 6);
    header.sequence = get_u64(image, packet_sequence_offset);
    header.created.year = get_u16(image, packet_time_offset);
    header.created.month = image[packet_time_offset + 2];
    header.created.day = image[packet_time_offset + 3];
    header.created.hour = image[packet_time_offset + 4];
    header.created.minute = image[packet_time_offset + 5];
    header.created.second = image[packet_time_offset + 6];
    header.count = get_u32(image, packet_count_offset);
    if (header.count > league_max_players) return packet_over_cap;
    size_t expected = packet_header_size + size_t(header.count) * packet_record_size + packet_signature_size;
    if (bytes.size() < expected) return packet_cut_off;
    if (bytes.size() > expected) return packet_trailing_bytes;
    for (uint32_t i = 0; i < header.count; i++)
        if (!player_record_sound(image + packet_header_size + size_t(i) * packet_record_size))
            return packet_bad_record;
    return packet_ok;
}

bool packet_signature_good(std::string_view bytes, const uint8_t public_key[league_public_key_size]) {
    if (bytes.size() < size_t(packet_signature_size)) return false;
    size_t signed_size = bytes.size() - packet_signature_size;
    const uint8_t* image = reinterpret_cast<const uint8_t*>(bytes.data());
    return crypto_sign_verify_detached(image + signed_size, image, signed_size, public_key) == 0;
}

std::string_view packet_signature(std::string_view bytes) {
    return bytes.substr(bytes.size() - packet_signature_size);
}

league_player packet_record(std::string_view bytes, uint32_t i) {
    return get_player_record(reinterpret_cast<const uint8_t*>(bytes.data()) + packet_header_size +
                             size_t(i) * packet_record_size);
}
