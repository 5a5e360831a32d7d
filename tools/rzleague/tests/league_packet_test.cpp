// The packet reader: every field read back as written, and every kind of refusal.
#include <gtest/gtest.h>

#include "tools/rzleague/league_import.h"
#include "tools/rzleague/tests/league_test_support.h"

namespace {

TEST(league_packet, every_field_reads_back_at_its_offset) {
    test_keys keys;
    std::string bytes = packet_from("2:345/6.7", 0x0102030405060708ull,
                                    {player("Alice", 1500, 3, "12-31-26"), player("Bob", -5, 0, "")}, keys);
    ASSERT_EQ(bytes.size(), size_t(packet_header_size + 2 * packet_record_size + packet_signature_size));
    const uint8_t* image = reinterpret_cast<const uint8_t*>(bytes.data());
    EXPECT_EQ(std::string(bytes, 0, 4), "RZLP");
    EXPECT_EQ(get_u16(image, packet_version_offset), 1);
    EXPECT_EQ(image[packet_league_offset], 11);
    EXPECT_EQ(get_u16(image, packet_sender_offset + 2), 345);
    EXPECT_EQ(image[packet_sequence_offset], 0x08);  // little-endian
    EXPECT_EQ(image[packet_sequence_offset + 7], 0x01);
    EXPECT_EQ(get_u16(image, packet_time_offset), 2027);
    EXPECT_EQ(get_u32(image, packet_count_offset), 2u);
    EXPECT_EQ(image[packet_header_size + record_name_offset], 5);
    EXPECT_EQ(get_i32(image, packet_header_size + packet_record_size + record_points_offset), -5);

    packet_header h;
    ASSERT_EQ(read_packet_header(bytes, h), packet_ok);
    EXPECT_EQ(h.league.view(), "Test League");
    EXPECT_TRUE(h.sender == address_of("2:345/6.7"));
    EXPECT_EQ(h.sequence, 0x0102030405060708ull);
    EXPECT_EQ(h.created.year, 2027);
    EXPECT_EQ(h.created.day, 3);
    EXPECT_EQ(h.created.hour, 12);
    EXPECT_EQ(h.count, 2u);
    league_player a = packet_record(bytes, 0), b = packet_record(bytes, 1);
    EXPECT_EQ(a.name.view(), "Alice");
    EXPECT_EQ(a.points, 1500);
    EXPECT_EQ(a.games_won, 3);
    EXPECT_EQ(a.last_date.view(), "12-31-26");
    EXPECT_EQ(b.points, -5);
    EXPECT_TRUE(packet_signature_good(bytes, keys.public_key));
}

TEST(league_packet, the_layout_checks_refuse_each_damage) {
    test_keys keys;
    std::string good = packet_from("1:1/2", 7, {player("Alice", 1500), player("Bob", 500)}, keys);
    auto with = [&](int offset, uint8_t value) {
        std::string b = good;
        b[size_t(offset)] = char(value);
        return b;
    };
    auto count = [&](uint32_t n) {
        std::string b = good;
        put_u32(reinterpret_cast<uint8_t*>(b.data()), packet_count_offset, n);
        return b;
    };
    const struct {
        const char* what;
        std::string bytes;
        packet_verdict expected;
    } cases[] = {
        {"empty file", "", packet_not_league},
        {"first bytes of the magic only", "RZ", packet_cut_off},
        {"another program's file", "PK\x03\x04 an archive, not a packet at all.........................................", packet_not_league},
        {"magic changed", with(0, 'X'), packet_not_league},
        {"header only", good.substr(0, packet_header_size), packet_cut_off},
        {"cut in the records", good.substr(0, packet_header_size + 50), packet_cut_off},
        {"cut in the signature", good.substr(0, good.size() - 1), packet_cut_off},
        {"one byte more", good + "x", packet_trailing_bytes},
        {"unknown version", with(packet_version_offset, 2), packet_unknown_version},
        {"league name longer than its field", with(packet_league_offset, 32), packet_not_league},
        {"count one more than the records", count(3), packet_cut_off},
        {"count over the cap", count(league_max_players + 1), packet_over_cap},
        {"count of 2^32 - 1", count(0xFFFFFFFFu), packet_over_cap},
        {"name length beyond 24", with(packet_header_size + record_name_offset, 25), packet_bad_record},
        {"date length beyond 8", with(packet_header_size + packet_record_size + record_date_offset, 9), packet_bad_record},
    };
    for (size_t i = 0; i < std::size(cases); i++) {
        packet_header h;
        EXPECT_EQ(read_packet_header(cases[i].bytes, h), cases[i].expected) << "case " << i << ": " << cases[i].what;
    }
}

TEST(league_packet, a_change_to_any_byte_breaks_the_signature) {
    test_keys keys, other;
    std::string good = packet_from("1:1/2", 7, {player("Alice", 1500)}, keys);
    EXPECT_TRUE(packet_signature_good(good, keys.public_key));
    EXPECT_FALSE(packet_signature_good(good, other.public_key));
    for (size_t i = 0; i < good.size(); i++) {
        std::string b = good;
        b[i] = char(b[i] ^ 0x01);
        EXPECT_FALSE(packet_signature_good(b, keys.public_key)) << "byte " << i;
    }
}

TEST(league_packet, the_judge_refuses_strangers_other_leagues_and_forgeries) {
    league_site site;
    const struct {
        const char* what;
        std::string bytes;
        packet_verdict expected;
        const char* reason;
    } cases[] = {
        {"a member's packet", packet_from("1:1/2", 1, {player("A", 5)}, site.b), packet_ok, ""},
        {"a point of no member", packet_from("1:1/2.1", 1, {player("A", 5)}, site.b), packet_not_member, "not a member"},
        {"a stranger", packet_from("9:9/9", 1, {player("A", 5)}, site.b), packet_not_member, "not a member"},
        {"another league", packet_from("1:1/2", 1, {player("A", 5)}, site.b, "Other League"), packet_other_league,
         "another league"},
        {"signed with another member's key", packet_from("1:1/2", 1, {player("A", 5)}, site.c), packet_bad_signature,
         "bad signature"},
        {"this board's own address", packet_from("1:1/1", 1, {player("A", 5)}, site.home), packet_not_member,
         "own address"},
        {"damaged", packet_from("1:1/2", 1, {player("A", 5)}, site.b).substr(0, 90), packet_cut_off, "cut off"},
    };
    for (size_t i = 0; i < std::size(cases); i++) {
        packet_header h;
        const league_member* member = nullptr;
        std::string why;
        packet_verdict v = judge_packet(site.config, cases[i].bytes, h, &member, &why);
        EXPECT_EQ(v, cases[i].expected) << "case " << i << ": " << cases[i].what << " (" << why << ")";
        if (cases[i].expected != packet_ok) {
            EXPECT_NE(why.find(cases[i].reason), std::string::npos) << "case " << i << ": " << why;
            EXPECT_EQ(member, nullptr) << "case " << i;
        }
    }
}

TEST(league_packet, a_writer_never_sends_more_than_the_cap) {
    test_keys keys;
    std::vector<league_player> many(league_max_players + 5, player("P", 1));
    std::string bytes = packet_from("1:1/2", 1, many, keys);
    packet_header h;
    ASSERT_EQ(read_packet_header(bytes, h), packet_ok);
    EXPECT_EQ(h.count, league_max_players);
    EXPECT_EQ(bytes.size(), size_t(packet_max_size));
}

}  // namespace
