// Keys and the export: sequence number first (it only grows, even when a later step fails),
// then one copy of the packet per member, attached in that member's BSO flow file under the
// node's busy flag, so that the mailer never reads a flow file half-written.
#include "tools/rzleague/league_export.h"

#include <sodium.h>

#include <algorithm>
#include <cstdio>

#include "platform/host_clock.h"
#include "platform/host_files.h"
#include "platform/host_program.h"
#include "tools/common/tool_files.h"
#include "tools/rzleague/league_bulletin.h"
#include "tools/rzleague/league_files.h"
#include "tools/rzleague/league_import.h"

static void report(const std::string& text) { std::fprintf(stderr, "rzleague: %s\n", text.c_str()); }

int make_key_pair(const league_config& config) {
    uint8_t public_key[league_public_key_size];
    uint8_t secret_key[league_secret_key_size];
    crypto_sign_keypair(public_key, secret_key);
    // The file holds the 32-byte seed; the rest of the secret key is derived from it.
    std::string seed_text = hex_text(secret_key, crypto_sign_SEEDBYTES) + "\n";
    sodium_memzero(secret_key, sizeof secret_key);
    int16_t handle = -1;
    int rc = host_file_create_new(config.secret_key, true, &handle);
    if (rc == dos_file_exists) {
        report(config.secret_key + ": a key is there already; keygen never replaces one (move it away first)");
        sodium_memzero(seed_text.data(), seed_text.size());
        return 1;
    }
    int32_t done = 0;
    if (!rc) rc = host_file_write(handle, seed_text.data(), int32_t(seed_text.size()), &done);
    if (!rc && done != int32_t(seed_text.size())) rc = dos_general_failure;
    sodium_memzero(seed_text.data(), seed_text.size());
    if (handle != -1) {
        int close_rc = host_file_close(handle);
        if (!rc) rc = close_rc;
        if (rc) host_file_delete(config.secret_key);
    }
    if (rc) {
        report(config.secret_key + ": " + tool_error_text(rc));
        return 1;
    }
    std::string public_text = hex_text(public_key, league_public_key_size);
    rc = tool_replace_file(config.public_key, public_text + "\n");
    if (rc) {
        report(config.public_key + ": " + tool_error_text(rc));
        return 1;
    }
    std::printf("public key: %s\n", public_text.c_str());
    std::printf("member line for the league's coordinator:\nmember = %s %s %s\n",
                config.address_set ? ftn_address_text(config.address).c_str() : "ADDRESS", public_text.c_str(),
                config.board.empty() ? "BOARD NAME" : std::string(config.board.view()).c_str());
    return 0;
}

bool load_secret_key(std::string_view path, uint8_t secret_key[league_secret_key_size], std::string& error) {
    std::string text;
    int rc = tool_read_file(path, text);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    uint8_t seed[crypto_sign_SEEDBYTES];
    bool good = !rc && parse_hex(text, seed, sizeof seed);
    sodium_memzero(text.data(), text.size());
    if (!good) {
        error = std::string(path) + (rc ? ": " + tool_error_text(rc) : ": not a secret key written by rzleague keygen");
        return false;
    }
    uint8_t public_key[league_public_key_size];
    crypto_sign_seed_keypair(public_key, secret_key, seed);
    sodium_memzero(seed, sizeof seed);
    return true;
}

std::vector<league_player> players_to_send(std::vector<league_player> players) {
    if (players.size() > league_max_players) {
        std::stable_sort(players.begin(), players.end(),
                         [](const league_player& a, const league_player& b) { return a.points > b.points; });
        players.resize(league_max_players);
    }
    return players;
}

std::string packet_file_name(const ftn_address& a, uint64_t sequence) {
    return std::to_string(a.zone) + "-" + std::to_string(a.net) + "-" + std::to_string(a.node) + "-" +
           std::to_string(a.point) + "-" + std::to_string(sequence) + ".rzl";
}

std::string updated_flow_file(std::string_view old_text, std::string_view member_dir, std::string_view packet_path,
                              bool (*still_there)(std::string_view path)) {
    std::string out;
    bool present = false;
    std::string prefix = std::string(member_dir) + "/";
    while (!old_text.empty()) {
        size_t end = old_text.find('\n');
        std::string_view line = old_text.substr(0, end);
        old_text = end == std::string_view::npos ? std::string_view() : old_text.substr(end + 1);
        std::string_view path = line;
        while (!path.empty() && (path.back() == '\r' || path.back() == ' ')) path.remove_suffix(1);
        if (path.empty()) continue;
        if (path.front() == '^' || path.front() == '#' || path.front() == '~') path.remove_prefix(1);
        if (path == packet_path) present = true;
        else if (path.substr(0, prefix.size()) == prefix && !still_there(path)) continue;
        out.append(line);
        out += '\n';
    }
    if (!present) out += "^" + std::string(packet_path) + "\n";
    return out;
}

static bool file_there(std::string_view path) {
    bool found = false;
    return host_file_exists(path, &found) == dos_ok && found;
}

// Places the packet for one member; false with the reason in error. *busy when the mailer
// holds the node.
static bool attach_for_member(const league_config& config, const league_member& member, const std::string& name,
                              const std::string& bytes, bool* busy, std::string& error) {
    *busy = false;
    const ftn_address& a = member.address;
    std::string member_dir = host_absolute_path(config.packets + "/" + std::to_string(a.zone) + "-" +
                                                std::to_string(a.net) + "-" + std::to_string(a.node) + "-" +
                                                std::to_string(a.point));
    uint16_t zone = config.outbound_zone ? config.outbound_zone : config.address.zone;
    std::string node = bso_node_path(config.outbound, zone, a);
    std::string why;
    if (!host_make_directories(member_dir, &why) ||
        !host_make_directories(bso_node_directory(config.outbound, zone, a), &why)) {
        error = why;
        return false;
    }
    int16_t busy_handle = -1;
    int rc = host_file_create_new(node + ".bsy", false, &busy_handle);
    if (rc == dos_file_exists) {
        *busy = true;
        return false;
    }
    if (rc) {
        error = node + ".bsy: " + tool_error_text(rc);
        return false;
    }
    host_file_close(busy_handle);
    std::string packet_path = member_dir + "/" + name;
    rc = tool_replace_file(packet_path, bytes);
    if (rc) error = packet_path + ": " + tool_error_text(rc);
    if (!rc) {
        // Earlier packets not sent yet are dropped: the new one carries newer scores.
        std::vector<std::string> names;
        if (host_list_files(member_dir, &names) == dos_ok)
            for (const std::string& old : names)
                if (old != name && is_packet_name(old)) host_file_delete(member_dir + "/" + old);
        std::string flow;
        rc = tool_read_file(node + ".flo", flow);
        if (rc == dos_file_not_found) rc = dos_ok;
        if (!rc) rc = tool_replace_file(node + ".flo", updated_flow_file(flow, member_dir, packet_path, file_there));
        if (rc) error = node + ".flo: " + tool_error_text(rc);
    }
    host_file_delete(node + ".bsy");
    return !rc;
}

int export_packet(const league_config& config) {
    std::string error;
    uint8_t secret_key[league_secret_key_size];
    if (!load_secret_key(config.secret_key, secret_key, error)) {
        report(error + "; nothing exported");
        return 1;
    }
    std::vector<league_player> players;
    uint64_t sequence = 0;
    if (!read_local_players(players, error) || !read_last_sequence(sequence, error)) {
        sodium_memzero(secret_key, sizeof secret_key);
        report(error + "; nothing exported");
        return 1;
    }
    sequence++;
    int rc = write_last_sequence(sequence);
    if (rc) {
        sodium_memzero(secret_key, sizeof secret_key);
        report(std::string(league_sequence_name) + ": " + tool_error_text(rc) + "; nothing exported");
        return 1;
    }
    packet_header header;
    header.league = config.league;
    header.sender = config.address;
    header.sequence = sequence;
    host_date_time now = host_now();
    header.created = {uint16_t(now.year), uint8_t(now.month), uint8_t(now.day),
                      uint8_t(now.hour), uint8_t(now.minute), uint8_t(now.second)};
    std::string bytes = write_packet(header, players_to_send(std::move(players)), secret_key);
    sodium_memzero(secret_key, sizeof secret_key);
    std::string name = packet_file_name(config.address, sequence);
    int status = 0;
    for (const league_member& member : config.members) {
        if (member.address == config.address) continue;
        bool busy = false;
        if (attach_for_member(config, member, name, bytes, &busy, error)) continue;
        if (busy) {
            report(ftn_address_text(member.address) + " is busy in the mailer; its packet goes with the next run");
        } else {
            report("packet for " + ftn_address_text(member.address) + " not placed: " + error);
            status = 1;
        }
    }
    return status;
}
