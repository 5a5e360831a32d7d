// Fuzzes what rzleague reads from other boards and from its own disk: the first byte picks
// a score packet (judged against a league whose member 1:1/2 holds a fixed key, then every
// record read) or a league.dat (its index read, then every section's records).
#include <sodium.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/host_files.h"
#include "tools/rzleague/league_config.h"
#include "tools/rzleague/league_import.h"
#include "tools/rzleague/league_store.h"

namespace {

// The seed's key pair comes from a fixed seed, so that the corpus holds well-signed packets.
const league_config& fuzz_league() {
    static league_config config = [] {
        league_config c;
        if (sodium_init() < 0) __builtin_trap();
        uint8_t seed[crypto_sign_SEEDBYTES] = {42};
        uint8_t public_key[league_public_key_size], secret_key[league_secret_key_size];
        crypto_sign_seed_keypair(public_key, secret_key, seed);
        std::string error;
        parse_league_config("league = Fuzz League\nboard = Home\naddress = 1:1/1\ninbound = in\noutbound = out\n"
                            "member = 1:1/2 " + hex_text(public_key, league_public_key_size) + " Board B\n",
                            c, error);
        return c;
    }();
    return config;
}

const std::string& store_path() {
    static std::string path = "/tmp/rz_league_fuzz_" + std::to_string(::getpid()) + ".dat";
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    int64_t points = 0;
    if (data[0] & 1) {
        FILE* f = std::fopen(store_path().c_str(), "wb");
        if (!f) return 0;
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        std::vector<store_section> sections;
        std::string error;
        if (read_store_index(store_path(), sections, error) && !sections.empty()) {
            int16_t handle = -1;
            if (host_file_open(store_path(), host_open_read, &handle) == dos_ok) {
                for (const store_section& s : sections)
                    read_section_records(handle, s, [&](const league_player& p) { points += p.points; });
                host_file_close(handle);
            }
        }
        std::remove(store_path().c_str());
    } else {
        packet_header header;
        const league_member* member = nullptr;
        std::string why;
        packet_verdict verdict = judge_packet(fuzz_league(), bytes, header, &member, &why);
        if (verdict == packet_ok) {
            if (!member) __builtin_trap();
            for (uint32_t i = 0; i < header.count; i++) points += packet_record(bytes, i).points;
        } else if (member) {
            __builtin_trap();  // a refused packet names no member
        }
    }
    (void)points;
    return 0;
}
