// league.dat's layout, its index of sections, and the merge rule of a member's packets.
#include "tools/rzleague/league_store.h"

#include <cstring>

#include "lintel/support/byte_fields.h"

void put_store_header(uint8_t* image, uint32_t sections) {
    std::memcpy(image, store_magic, 4);
    put_u16(image, 4, store_version);
    put_u32(image, 6, sections);
}

void put_section_header(uint8_t* image, const store_section& s) {
    put_u16(image, section_address_offset, s.address.zone);
    put_u16(image, section_address_offset + 2, s.address.net);
    put_u16(image, section_address_offset + 4, s.address.node);
    put_u16(image, section_address_offset + 6, s.address.point);
    put_u64(image, section_sequence_offset, s.sequence);
    std::memcpy(image + section_key_offset, s.public_key, league_public_key_size);
    std::memcpy(image + section_signature_offset, s.signature, packet_signature_size);
    put_u16(image, section_time_offset, s.created.year);
    image[section_time_offset + 2] = s.created.month;
    image[section_time_offset + 3] = s.created.day;
    image[section_time_offset + 4] = s.created.hour;
    image[section_time_offset + 5] = s.created.minute;
    image[section_time_offset + 6] = s.created.second;
    put_u32(image, section_count_offset, s.count);
}

static store_section get_section_header(const uint8_t* image) {
    store_section s;
    s.address.zone = get_u16(image, section_address_offset);
    s.address.net = get_u16(image, section_address_offset + 2);
    s.address.node = get_u16(image, section_address_offset + 4);
    s.address.point = get_u16(image, section_address_offset + 6);
    s.sequence = get_u64(image, section_sequence_offset);
    std::memcpy(s.public_key, image + section_key_offset, league_public_key_size);
    std::memcpy(s.signature, image + section_signature_offset, packet_signature_size);
    s.created.year = get_u16(image, section_time_offset);
    s.created.month = image[section_time_offset + 2];
    s.created.day = image[section_time_offset + 3];
    s.created.hour = image[section_time_offset + 4];
    s.created.minute = image[section_time_offset + 5];
    s.created.second = image[section_time_offset + 6];
    s.count = get_u32(image, section_count_offset);
    return s;
}

bool read_store_index(std::string_view path, std::vector<store_section>& sections, std::string& error) {
    sections.clear();
    int16_t handle = -1;
    int rc = host_file_open(path, host_open_read, &handle);
    if (rc == dos_file_not_found) return true;
    if (rc) {
        error = std::string(path) + ": " + tool_error_text(rc);
        return false;
    }
    uint32_t size = 0;
    uint8_t header[store_header_size];
    int32_t done = 0;
    rc = host_file_size(handle, &size);
    if (!rc) rc = host_file_read(handle, header, store_header_size, &done);
    bool sound = !rc && done == store_header_size && std::memcmp(header, store_magic, 4) == 0 &&
                 get_u16(header, 4) == store_version;
    uint32_t count = sound ? get_u32(header, 6) : 0;
    uint64_t position = store_header_size;
    for (uint32_t i = 0; sound && i < count; i++) {
        uint8_t image[section_header_size];
        rc = host_file_seek(handle, int32_t(position), host_seek_start, nullptr);
        if (!rc) rc = host_file_read(handle, image, section_header_size, &done);
        if (rc || done != section_header_size) {
            sound = false;
            break;
        }
        store_section s = get_section_header(image);
        s.records_offset = uint32_t(position + section_header_size);
        position += section_header_size + uint64_t(s.count) * packet_record_size;
        if (s.count > league_max_players || position > size) sound = false;
        else sections.push_back(s);
    }
    if (sound && position != size) sound = false;
    host_file_close(handle);
    if (!sound) {
        sections.clear();
        error = std::string(path) + (rc ? ": " + tool_error_text(rc) : ": damaged (not what rzleague writes)");
        return false;
    }
    return true;
}

merge_outcome judge_against(const store_section* held, uint64_t sequence, std::string_view signature,
                            const uint8_t public_key[league_public_key_size]) {
    if (!held || std::memcmp(held->public_key, public_key, league_public_key_size) != 0) return merge_newer;
    if (sequence > held->sequence) return merge_newer;
    if (sequence < held->sequence) return merge_older;
    return std::memcmp(held->signature, signature.data(), packet_signature_size) == 0 ? merge_duplicate
                                                                                      : merge_conflict;
}
