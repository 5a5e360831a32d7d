// The import: judge each packet in the inbound, pick the newest good one of each member, write
// league.dat anew in one pass (kept sections copied, replaced ones read from their packets),
// then clear the inbound of what was taken.
#include "tools/rzleague/league_import.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "lintel/support/byte_fields.h"
#include "platform/host_files.h"
#include "tools/common/tool_files.h"
#include "tools/rzleague/league_files.h"
#include "tools/rzleague/league_store.h"

bool is_packet_name(std::string_view name) {
    // A mailer that finds the name taken in its inbound appends ".1", ".2", ...
    size_t dot = name.rfind('.');
    if (dot != std::string_view::npos && dot + 1 < name.size() &&
        name.find_first_not_of("0123456789", dot + 1) == std::string_view::npos)
        name = name.substr(0, dot);
    if (name.size() < 5) return false;
    std::string_view ext = name.substr(name.size() - 4);
    return ext[0] == '.' && (ext[1] | 0x20) == 'r' && (ext[2] | 0x20) == 'z' && (ext[3] | 0x20) == 'l';
}

packet_verdict judge_packet(const league_config& config, std::string_view bytes, packet_header& header,
                            const league_member** member, std::string* why) {
    *member = nullptr;
    packet_verdict verdict = read_packet_header(bytes, header);
    *why = packet_verdict_text(verdict);
    if (verdict != packet_ok) return verdict;
    if (header.league.view() != config.league.view()) {
        *why = "of another league (\"" + std::string(header.league.view()) + "\")";
        return packet_other_league;
    }
    std::string sender = ftn_address_text(header.sender);
    if (header.sender == config.address) {
        *why = "from " + sender + ", this board's own address";
        return packet_not_member;
    }
    *member = find_member(config, header.sender);
    if (!*member) {
        *why = "from " + sender + ", which is not a member of the league";
        return packet_not_member;
    }
    if (!packet_signature_good(bytes, (*member)->public_key)) {
        *why = "from " + sender + ": " + packet_verdict_text(packet_bad_signature);
        *member = nullptr;
        return packet_bad_signature;
    }
    return packet_ok;
}

namespace {

// A packet of this run: its file, and for a good one what it says.
struct inbound_packet {
    std::string path;
    ftn_address sender;
    uint64_t sequence = 0;
    uint8_t signature[packet_signature_size] = {};
    uint8_t public_key[league_public_key_size] = {};
    packet_time created;
    uint32_t count = 0;
    bool taken = false;  // leaves the inbound once league.dat holds what it says
};

void report(const std::string& text) { std::fprintf(stderr, "rzleague: %s\n", text.c_str()); }

void refuse(const league_config& config, const std::string& path, const std::string& why) {
    std::string moved;
    int rc = move_into(path, bad_directory(config), &moved);
    if (rc)
        report(std::string(file_name_of(path)) + ": refused: " + why + "; could not be moved to " +
               bad_directory(config) + " (" + tool_error_text(rc) + "), left in the inbound");
    else
        report(std::string(file_name_of(path)) + ": refused: " + why + "; kept as " + moved);
}

store_section section_of(const inbound_packet& p) {
    store_section s;
    s.address = p.sender;
    s.sequence = p.sequence;
    std::memcpy(s.public_key, p.public_key, league_public_key_size);
    std::memcpy(s.signature, p.signature, packet_signature_size);
    s.created = p.created;
    s.count = p.count;
    return s;
}

// Writes one section from a packet judged good before. It is read and judged again: the
// inbound is not ours, and what is merged must be the bytes that were checked.
int write_section_from_packet(const league_config& config, const inbound_packet& p, tool_new_file& out,
                              std::string& error) {
    std::string bytes;
    bool too_large = false;
    int rc = read_file_capped(p.path, packet_max_size, bytes, &too_large);
    packet_header header;
    const league_member* member = nullptr;
    std::string why;
    if (rc || too_large || judge_packet(config, bytes, header, &member, &why) != packet_ok ||
        std::memcmp(packet_signature(bytes).data(), p.signature, packet_signature_size) != 0) {
        error = std::string(file_name_of(p.path)) + " changed while it was imported";
        return rc ? rc : dos_general_failure;
    }
    uint8_t image[section_header_size];
    put_section_header(image, section_of(p));
    rc = tool_write_more(out, std::string_view(reinterpret_cast<char*>(image), section_header_size));
    if (!rc)
        rc = tool_write_more(out, std::string_view(bytes).substr(packet_header_size,
                                                                 size_t(header.count) * packet_record_size));
    return rc;
}

// Copies a kept section's header and records from the old league.dat.
int copy_section(int16_t old_handle, const store_section& s, tool_new_file& out) {
    uint8_t image[section_header_size];
    put_section_header(image, s);
    int rc = tool_write_more(out, std::string_view(reinterpret_cast<char*>(image), section_header_size));
    if (rc) return rc;
    rc = host_file_seek(old_handle, int32_t(s.records_offset), host_seek_start, nullptr);
    uint64_t left = uint64_t(s.count) * packet_record_size;
    char block[65536];
    while (!rc && left) {
        int32_t want = int32_t(left < sizeof block ? left : sizeof block);
        int32_t done = 0;
        rc = host_file_read(old_handle, block, want, &done);
        if (!rc && done != want) rc = dos_general_failure;
        if (!rc) rc = tool_write_more(out, std::string_view(block, size_t(done)));
        left -= uint64_t(want);
    }
    return rc;
}

}  // namespace

int import_packets(const league_config& config) {
    std::vector<store_section> held;
    std::string error;
    if (!read_store_index(league_data_name, held, error)) {
        report(error + "; nothing imported");
        return 1;
    }
    std::vector<std::string> names;
    int rc = host_list_files(config.inbound, &names);
    if (rc) {
        report(config.inbound + ": " + tool_error_text(rc) + "; nothing imported");
        return 1;
    }

    std::vector<inbound_packet> packets;
    // best[i]: the index in packets of the newest good packet of held section i, or of a
    // new member's section past the held ones (new_sections).
    std::vector<int> best(held.size(), -1);
    std::vector<store_section> new_sections;
    std::vector<int> new_best;
    for (const std::string& name : names) {
        if (!is_packet_name(name)) continue;
        std::string path = config.inbound + "/" + name;
        std::string bytes;
        bool too_large = false;
        rc = read_file_capped(path, packet_max_size, bytes, &too_large);
        if (rc) {
            report(name + ": " + tool_error_text(rc) + "; left in the inbound");
            continue;
        }
        if (too_large) {
            refuse(config, path, "larger than a packet of 20000 players can be");
            continue;
        }
        packet_header header;
        const league_member* member = nullptr;
        std::string why;
        if (judge_packet(config, bytes, header, &member, &why) != packet_ok) {
            refuse(config, path, why);
            continue;
        }
        inbound_packet p;
        p.path = path;
        p.sender = header.sender;
        p.sequence = header.sequence;
        std::memcpy(p.signature, packet_signature(bytes).data(), packet_signature_size);
        std::memcpy(p.public_key, member->public_key, league_public_key_size);
        p.created = header.created;
        p.count = header.count;

        // The member's held section and the best packet of this run so far.
        int* slot = nullptr;
        const store_section* held_section = nullptr;
        for (size_t i = 0; i < held.size() && !slot; i++)
            if (held[i].address == p.sender) slot = &best[i], held_section = &held[i];
        for (size_t i = 0; i < new_sections.size() && !slot; i++)
            if (new_sections[i].address == p.sender) slot = &new_best[i];
        if (!slot) {
            new_sections.push_back(section_of(p));
            new_best.push_back(-1);
            slot = &new_best.back();
        }
        store_section best_so_far;
        const store_section* against = held_section;
        if (*slot >= 0) {
            best_so_far = section_of(packets[size_t(*slot)]);
            against = &best_so_far;
        }
        std::string sender = ftn_address_text(p.sender);
        switch (judge_against(against, p.sequence, packet_signature(bytes), p.public_key)) {
        case merge_newer:
            if (*slot >= 0) packets[size_t(*slot)].taken = true;  // superseded in this run
            p.taken = true;
            packets.push_back(p);
            *slot = int(packets.size() - 1);
            break;
        case merge_duplicate:
            p.taken = true;
            packets.push_back(p);
            report(name + ": " + sender + "'s packet " + std::to_string(p.sequence) +
                   " was taken before; nothing changed");
            break;
        case merge_older:
            p.taken = true;
            packets.push_back(p);
            report(name + ": " + sender + "'s packet " + std::to_string(p.sequence) + " is older than " +
                   std::to_string(against->sequence) + " (a replay or a late copy); nothing changed");
            break;
        case merge_conflict:
            refuse(config, path, "from " + sender + ": sequence " + std::to_string(p.sequence) +
                                     " was taken before with other contents");
            break;
        }
    }
    bool changed = false;
    for (int b : best) changed |= b >= 0;
    for (int b : new_best) changed |= b >= 0;
    if (changed) {
        int16_t old_handle = -1;
        if (!held.empty()) {
            rc = host_file_open(league_data_name, host_open_read, &old_handle);
            if (rc) {
                report(std::string(league_data_name) + ": " + tool_error_text(rc) + "; nothing imported");
                return 1;
            }
        }
        tool_new_file out;
        rc = tool_begin_replace(league_data_name, out);
        uint32_t sections = uint32_t(held.size());
        for (int b : new_best) sections += b >= 0;
        uint8_t header[store_header_size];
        put_store_header(header, sections);
        if (!rc) rc = tool_write_more(out, std::string_view(reinterpret_cast<char*>(header), store_header_size));
        for (size_t i = 0; !rc && i < held.size(); i++)
            rc = best[i] >= 0 ? write_section_from_packet(config, packets[size_t(best[i])], out, error)
                              : copy_section(old_handle, held[i], out);
        for (size_t i = 0; !rc && i < new_sections.size(); i++)
            if (new_best[i] >= 0) rc = write_section_from_packet(config, packets[size_t(new_best[i])], out, error);
        if (old_handle != -1) host_file_close(old_handle);
        if (rc) {
            tool_drop_replace(out);
        } else {
            rc = tool_finish_replace(out);
        }
        if (rc) {
            report(std::string(league_data_name) + ": " + (error.empty() ? tool_error_text(rc) : error) +
                   "; league.dat left as it was, the packets left in the inbound");
            return 1;
        }
    }
    for (const inbound_packet& p : packets) {
        if (!p.taken) continue;
        rc = host_file_delete(p.path);
        if (rc) report(std::string(file_name_of(p.path)) + ": could not be removed from the inbound (" +
                       tool_error_text(rc) + ")");
    }
    return 0;
}
