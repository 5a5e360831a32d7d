// The import's merge rules on a scratch door directory: the newest packet of each member
// counts; replays, duplicates and refusals change nothing; a failed write keeps everything.
#include <gtest/gtest.h>

#include "tools/rzleague/league_files.h"
#include "tools/rzleague/league_import.h"
#include "tools/rzleague/league_store.h"
#include "tools/rzleague/tests/league_test_support.h"

namespace {

// The members' points as league.dat holds them: "1:1/2@3=Alice:10,Bob:5;..."
std::string held_text() {
    std::vector<store_section> sections;
    std::string error;
    EXPECT_TRUE(read_store_index(league_data_name, sections, error)) << error;
    std::string out;
    int16_t handle = -1;
    if (!sections.empty()) {
        EXPECT_EQ(host_file_open(league_data_name, host_open_read, &handle), dos_ok);
    }
    for (const store_section& s : sections) {
        out += ftn_address_text(s.address) + "@" + std::to_string(s.sequence) + "=";
        read_section_records(handle, s, [&](const league_player& p) {
            out += std::string(p.name.view()) + ":" + std::to_string(p.points) + ",";
        });
        out += ";";
    }
    if (handle != -1) host_file_close(handle);
    return out;
}

int import_quietly(const league_config& config, std::string* errors = nullptr) {
    testing::internal::CaptureStderr();
    int rc = import_packets(config);
    std::string text = testing::internal::GetCapturedStderr();
    if (errors) *errors = text;
    return rc;
}

TEST(league_merge, judge_against_what_is_held) {
    test_keys keys, new_keys;
    store_section held;
    held.sequence = 5;
    std::memcpy(held.public_key, keys.public_key, league_public_key_size);
    std::string sig(packet_signature_size, 'S'), other_sig(packet_signature_size, 'T');
    std::memcpy(held.signature, sig.data(), packet_signature_size);
    const struct {
        const store_section* held;
        uint64_t sequence;
        const std::string* signature;
        const uint8_t* key;
        merge_outcome expected;
    } cases[] = {
        {nullptr, 1, &sig, keys.public_key, merge_newer},
        {&held, 6, &other_sig, keys.public_key, merge_newer},
        {&held, 5, &sig, keys.public_key, merge_duplicate},
        {&held, 5, &other_sig, keys.public_key, merge_conflict},
        {&held, 4, &other_sig, keys.public_key, merge_older},
        {&held, 0, &other_sig, keys.public_key, merge_older},
        {&held, 1, &other_sig, new_keys.public_key, merge_newer},  // a new key starts anew
    };
    for (size_t i = 0; i < std::size(cases); i++)
        EXPECT_EQ(judge_against(cases[i].held, cases[i].sequence, *cases[i].signature, cases[i].key),
                  cases[i].expected) << "case " << i;
}

TEST(league_merge, the_newest_packet_of_each_member_counts_whatever_the_order_of_arrival) {
    league_site site;
    // Read in name order: the newer packet first, then an older one, then a newer one again.
    site.deliver("a2.rzl", packet_from("1:1/2", 2, {player("Bea", 1000)}, site.b));
    site.deliver("b1.rzl", packet_from("1:1/2", 1, {player("Bea", 500), player("Old", 9)}, site.b));
    site.deliver("c3.rzl", packet_from("1:1/3", 3, {player("Cy", 100)}, site.c));
    site.deliver("d9.rzl", packet_from("1:1/3", 9, {player("Cy", 1500)}, site.c));
    site.deliver("mail.pkt", "another program's mail stays where it is");
    std::string errors;
    EXPECT_EQ(import_quietly(site.config, &errors), 0);
    EXPECT_EQ(held_text(), "1:1/2@2=Bea:1000,;1:1/3@9=Cy:1500,;");
    EXPECT_EQ(site.names_in("in"), std::vector<std::string>{"mail.pkt"});
    EXPECT_NE(errors.find("older"), std::string::npos) << errors;

    // Later runs: an older packet, a replay of the held one, and a newer one.
    site.deliver("old.rzl", packet_from("1:1/2", 1, {player("Bea", 500)}, site.b));
    EXPECT_EQ(import_quietly(site.config), 0);
    site.deliver("again.rzl", packet_from("1:1/3", 9, {player("Cy", 1500)}, site.c));
    std::string before = slurp(site.dir.path / "league.dat");
    EXPECT_EQ(import_quietly(site.config, &errors), 0);
    EXPECT_EQ(slurp(site.dir.path / "league.dat"), before);
    EXPECT_NE(errors.find("taken before"), std::string::npos) << errors;
    site.deliver("b3.rzl", packet_from("1:1/2", 3, {player("Bea", 2000)}, site.b));
    EXPECT_EQ(import_quietly(site.config), 0);
    EXPECT_EQ(held_text(), "1:1/2@3=Bea:2000,;1:1/3@9=Cy:1500,;");
    EXPECT_EQ(site.names_in("in"), std::vector<std::string>{"mail.pkt"});
    EXPECT_TRUE(site.names_in("bad").empty());
}

TEST(league_merge, refused_packets_go_to_bad_with_a_line_each_and_change_nothing) {
    league_site site;
    site.deliver("b5.rzl", packet_from("1:1/2", 5, {player("Bea", 1000)}, site.b));
    ASSERT_EQ(import_quietly(site.config), 0);
    std::string before = slurp(site.dir.path / "league.dat");

    std::string tampered = packet_from("1:1/2", 6, {player("Bea", 1000)}, site.b);
    put_u32(reinterpret_cast<uint8_t*>(tampered.data()), packet_header_size + record_points_offset, 999999);
    std::string huge(packet_max_size + 1, 'R');
    const struct {
        const char* name;
        std::string bytes;
        const char* reason;
    } refused[] = {
        {"tampered.rzl", tampered, "bad signature"},
        {"stranger.rzl", packet_from("7:7/7", 1, {player("Eve", 99999)}, site.b), "not a member"},
        {"other.rzl", packet_from("1:1/2", 7, {player("Bea", 1)}, site.b, "Rival League"), "another league"},
        {"cut.rzl", packet_from("1:1/3", 1, {player("Cy", 5), player("Di", 5)}, site.c).substr(0, 120), "cut off"},
        {"huge.rzl", huge, "larger than"},
        {"conflict.rzl", packet_from("1:1/2", 5, {player("Bea", 7)}, site.b), "other contents"},
    };
    for (const auto& r : refused) site.deliver(r.name, r.bytes);
    std::string errors;
    EXPECT_EQ(import_quietly(site.config, &errors), 0);
    EXPECT_EQ(slurp(site.dir.path / "league.dat"), before);
    EXPECT_TRUE(site.names_in("in").empty());
    std::vector<std::string> bad = site.names_in("bad");
    for (const auto& r : refused) {
        EXPECT_NE(std::find(bad.begin(), bad.end(), r.name), bad.end()) << r.name;
        size_t at = errors.find(std::string(r.name) + ": refused: ");
        ASSERT_NE(at, std::string::npos) << r.name << "\n" << errors;
        std::string line = errors.substr(at, errors.find('\n', at) - at);
        EXPECT_NE(line.find(r.reason), std::string::npos) << line;
    }
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), std::ptrdiff_t(std::size(refused))) << errors;

    // The same name refused twice keeps both files.
    site.deliver("tampered.rzl", tampered);
    EXPECT_EQ(import_quietly(site.config), 0);
    bad = site.names_in("bad");
    EXPECT_NE(std::find(bad.begin(), bad.end(), "tampered.rzl.1"), bad.end());
}

TEST(league_merge, a_member_whose_key_changed_starts_a_new_history) {
    league_site site;
    site.deliver("b40.rzl", packet_from("1:1/2", 40, {player("Bea", 1000)}, site.b));
    ASSERT_EQ(import_quietly(site.config), 0);

    // The board made a new key and lost its sequence number; the coordinator sent the new key.
    test_keys renewed;
    league_config config = site.config;
    std::memcpy(config.members[1].public_key, renewed.public_key, league_public_key_size);
    site.deliver("old-key.rzl", packet_from("1:1/2", 41, {player("Bea", 5)}, site.b));
    site.deliver("new-key.rzl", packet_from("1:1/2", 1, {player("Bea", 1500)}, renewed));
    std::string errors;
    EXPECT_EQ(import_quietly(config, &errors), 0);
    EXPECT_EQ(held_text(), "1:1/2@1=Bea:1500,;");
    EXPECT_EQ(site.names_in("bad"), std::vector<std::string>{"old-key.rzl"});
    // From then on the new key's sequence numbers rule.
    site.deliver("replay.rzl", packet_from("1:1/2", 1, {player("Bea", 1500)}, renewed));
    site.deliver("older.rzl", packet_from("1:1/2", 0, {player("Bea", 1)}, renewed));
    EXPECT_EQ(import_quietly(config), 0);
    EXPECT_EQ(held_text(), "1:1/2@1=Bea:1500,;");
}

TEST(league_merge, a_full_disk_leaves_league_dat_whole_and_the_packets_in_the_inbound) {
    league_site site;
    site.deliver("b1.rzl", packet_from("1:1/2", 1, {player("Bea", 1000)}, site.b));
    ASSERT_EQ(import_quietly(site.config), 0);
    std::string before = slurp(site.dir.path / "league.dat");
    std::vector<league_player> many(300, player("Many", 5));
    site.deliver("b2.rzl", packet_from("1:1/2", 2, many, site.b));
    site.deliver("c1.rzl", packet_from("1:1/3", 1, many, site.c));
    host_files_limit_writes(4000);
    std::string errors;
    EXPECT_EQ(import_quietly(site.config, &errors), 1);
    host_files_clear_faults();
    EXPECT_NE(errors.find("league.dat left as it was"), std::string::npos) << errors;
    EXPECT_EQ(slurp(site.dir.path / "league.dat"), before);
    EXPECT_EQ(site.names_in("in"), (std::vector<std::string>{"b2.rzl", "c1.rzl"}));
    EXPECT_FALSE(std::filesystem::exists(site.dir.path / "league.dat.tmp"));
    // With room again, the same packets go in.
    EXPECT_EQ(import_quietly(site.config), 0);
    EXPECT_TRUE(site.names_in("in").empty());
}

TEST(league_merge, a_damaged_league_dat_is_never_overwritten) {
    league_site site;
    site.dir.write("league.dat", "RZLD\x01\x00\x05\x00\x00\x00 short");
    site.deliver("b1.rzl", packet_from("1:1/2", 1, {player("Bea", 1000)}, site.b));
    std::string errors;
    EXPECT_EQ(import_quietly(site.config, &errors), 1);
    EXPECT_NE(errors.find("damaged"), std::string::npos) << errors;
    EXPECT_EQ(site.names_in("in"), std::vector<std::string>{"b1.rzl"});
}

}  // namespace
