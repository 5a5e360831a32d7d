// What the league writes for people and for the mailer: league.cnf read, the bulletin's two
// files, the BSO names, flow files and the export's packets.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/fakes/fake_clock.h"
#include "platform/host_clock.h"
#include "tools/rzleague/league_bulletin.h"
#include "tools/rzleague/league_export.h"
#include "tools/rzleague/league_files.h"
#include "tools/rzleague/league_import.h"
#include "tools/rzleague/league_run.h"
#include "tools/rzleague/tests/league_test_support.h"

namespace {

TEST(league_config_file, good_lines_and_each_kind_of_bad_line) {
    test_keys keys;
    std::string key = keys.public_hex();
    league_config config;
    std::string error;
    ASSERT_TRUE(parse_league_config("# a comment\n; another\n\nleague = North League\r\nboard =  Moon Base \n"
                                    "address = 2:250/10.3@fidonet\ninbound = /in\noutbound = /out\n"
                                    "outbound_zone = 1\nbulletin_players = 25\nbulletin = LEAGUE\n"
                                    "member = 2:250/11 " + key + " The Other Place, Ltd\n",
                                    config, error)) << error;
    EXPECT_EQ(config.league.view(), "North League");
    EXPECT_EQ(config.board.view(), "Moon Base");
    EXPECT_TRUE(config.address == address_of("2:250/10.3"));
    EXPECT_EQ(config.outbound_zone, 1);
    EXPECT_EQ(config.bulletin_players, 25);
    ASSERT_EQ(config.members.size(), 1u);
    EXPECT_EQ(config.members[0].board.view(), "The Other Place, Ltd");
    EXPECT_EQ(std::memcmp(config.members[0].public_key, keys.public_key, 32), 0);
    EXPECT_TRUE(league_config_complete(config, error));
    EXPECT_EQ(bad_directory(config), "/bad");

    const struct {
        std::string text;
        const char* error;
    } bad[] = {
        {"league\n", "line 1: not a key = value line"},
        {"\nboard =\n", "line 2: board has no value"},
        {"colour = red\n", "line 1: unknown key colour"},
        {"address = 1:2\n", "line 1: not an FTN address: 1:2"},
        {"address = 0:1/2\n", "line 1: not an FTN address: 0:1/2"},
        {"bulletin_players = 0\n", "line 1: bulletin_players is a number from 1 to 10000"},
        {"outbound_zone = 2x\n", "line 1: outbound_zone is a zone from 1 to 4095"},
        {"member = 1:1/2\n", "line 1: a member is ADDRESS PUBLIC_KEY BOARD_NAME"},
        {"member = 1:1/2 abcd Name\n", "line 1: a member's public key is 64 hex digits"},
        {"member = 1:1/2 " + key + "\n", "line 1: a member needs its board's name after the key"},
        {"member = 1:1/2 " + key + " A\nmember = 1:1/2 " + key + " B\n", "line 2: member 1:1/2 is listed twice"},
    };
    for (size_t i = 0; i < std::size(bad); i++) {
        EXPECT_FALSE(parse_league_config(bad[i].text, config, error)) << "case " << i;
        EXPECT_EQ(error, bad[i].error) << "case " << i;
    }
    parse_league_config("league = L\nboard = B\naddress = 1:1/1\ninbound = /in\n", config, error);
    EXPECT_FALSE(league_config_complete(config, error));
    EXPECT_EQ(error, "no outbound setting");
}

TEST(league_bso, flow_file_names_for_nodes_points_and_zones) {
    const struct {
        const char* address;
        const char* path;
    } cases[] = {
        {"1:104/36", "/ob/00680024"},
        {"1:104/36.5", "/ob/00680024.pnt/00000005"},
        {"2:5020/1042", "/ob.002/139c0412"},
        {"4095:65535/65535.65535@net", "/ob.fff/ffffffff.pnt/0000ffff"},
    };
    for (const auto& c : cases) EXPECT_EQ(bso_node_path("/ob/", 1, address_of(c.address)), c.path) << c.address;
    EXPECT_EQ(bso_node_directory("/ob", 1, address_of("1:104/36.5")), "/ob/00680024.pnt");
}

bool only_keep_listed(std::string_view path) { return path == "/p/2/keep.rzl"; }

TEST(league_bso, the_flow_file_keeps_other_lines_and_drops_our_sent_packets) {
    std::string old = "^/spool/mail.pkt\r\n#/p/2/gone.rzl\n^/p/2/keep.rzl\n\n~/p/20/other.rzl\n";
    EXPECT_EQ(updated_flow_file(old, "/p/2", "/p/2/new.rzl", only_keep_listed),
              "^/spool/mail.pkt\r\n^/p/2/keep.rzl\n~/p/20/other.rzl\n^/p/2/new.rzl\n");
    EXPECT_EQ(updated_flow_file("^/p/2/new.rzl\n", "/p/2", "/p/2/new.rzl", only_keep_listed), "^/p/2/new.rzl\n");
}

TEST(league_bulletin_file, both_files_list_all_boards_best_first_with_names_blanked) {
    league_site site;
    host_clock_use_fake({2027, 1, 3, 0, 14, 5, 0, 0});
    site.dir.write("rz.usr", usr_record("SYSOP", 0) + usr_record("Local Lu", 1000) + usr_record("Neg", -500));
    site.deliver("b.rzl", packet_from("1:1/2", 1, {player("Bea\x1b[2J\x07\x7f", 1500, 3), player("Tie", 1000)}, site.b));
    site.deliver("c.rzl", packet_from("1:1/3", 1, {player("Cy", 500, 1)}, site.c));
    testing::internal::CaptureStderr();
    ASSERT_EQ(import_packets(site.config), 0);
    league_config config = site.config;
    config.members.pop_back();  // 1:1/3 left the league: no longer shown
    config.bulletin_players = 3;
    ASSERT_EQ(write_league_bulletin(config), 0);
    testing::internal::GetCapturedStderr();
    reset_host_clock();
    std::string shade(72, char(0xB0));
    std::string plain = slurp(site.dir.path / "league.blt");
    EXPECT_EQ(plain,
              "\x1b[40m\x1b[2J\x1b[0m\r\n"
              "Date: 01-03-27                                               Time: 14:05\r\n" +
              shade + "\r\n" + std::string(2, char(0xB0)) + std::string(20, ' ') + "Rhymaze League: Test League" +
              std::string(21, ' ') + std::string(2, char(0xB0)) + "\r\n" + shade + "\r\n" +
              "User Name                 Board                        Points   Won\r\n"
              "Bea [2J                   Board B                        1500     3\r\n"
              "Local Lu                  Home                           1000     2\r\n"
              "Tie                       Board B                        1000     0\r\n");
    std::string colour = slurp(site.dir.path / "league.bltg");
    EXPECT_NE(colour.find("\x1b[0;1;32mBea [2J   "), std::string::npos);
    EXPECT_NE(colour.find("\x1b[0;1;36mRhymaze League: Test League\x1b[0;1;35m"), std::string::npos);
    for (const std::string* file : {&plain, &colour})
        for (char c : *file) EXPECT_FALSE(c == 7 || c == 127) << "a control code reached the bulletin";
}

// Names from other boards that spell codes and macros show as sent on any screen and leave
// no code in either bulletin for the door's or a BBS's display-file reader to act on.
TEST(league_bulletin_file, names_that_spell_codes_act_as_nothing) {
    league_site site;
    site.dir.write("rz.usr", usr_record("SYSOP", 0));
    const char* hostile[] = {"@X8F@CLS@@BEEP@ EVIL", "@WAIT@@WAIT@", "$NONSTOP$"};
    site.deliver("b.rzl", packet_from("1:1/2", 1, {player(hostile[0], 900), player(hostile[1], 800), player(hostile[2], 700)}, site.b));
    testing::internal::CaptureStderr();
    ASSERT_EQ(import_packets(site.config), 0);
    ASSERT_EQ(write_league_bulletin(site.config), 0);
    testing::internal::GetCapturedStderr();
    for (const char* name : {"league.blt", "league.bltg"}) {
        std::string file = slurp(site.dir.path / name);
        for (std::string_view code : {"@X", "@CLS@", "@BEEP@", "@WAIT@", "$NONSTOP$"})
            EXPECT_EQ(file.find(code), std::string::npos) << name << " " << code;
        // What a screen shows: the file without the colour sequences put after the delimiters.
        std::string shown = file;
        for (std::string_view colour : {"\x1b[0;1;32m", "\x1b[0m"})
            for (size_t at; (at = shown.find(colour)) != std::string::npos;) shown.erase(at, colour.size());
        for (const char* typed : hostile) EXPECT_NE(shown.find(typed), std::string::npos) << name << " " << typed;
    }
}

TEST(league_bulletin_file, no_points_anywhere_says_so) {
    league_site site;
    site.dir.write("rz.usr", usr_record("SYSOP", 0));
    ASSERT_EQ(write_league_bulletin(site.config), 0);
    std::string plain = slurp(site.dir.path / "league.blt");
    EXPECT_EQ(plain.substr(plain.size() - 23), "Sorry no winners yet!\r\n");
}

TEST(league_bulletin_file, a_failed_write_or_a_held_lock_leaves_the_old_bulletins_whole) {
    league_site site;
    site.dir.write("rz.usr", usr_record("Lu", 1500));
    ASSERT_EQ(write_league_bulletin(site.config), 0);
    std::string plain = slurp(site.dir.path / "league.blt"), colour = slurp(site.dir.path / "league.bltg");
    site.dir.write("rz.usr", usr_record("Lu", 2000));
    testing::internal::CaptureStderr();
    host_files_limit_writes(100);
    EXPECT_EQ(write_league_bulletin(site.config), 1);
    host_files_clear_faults();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("not replaced"), std::string::npos);
    EXPECT_EQ(slurp(site.dir.path / "league.blt"), plain);
    EXPECT_EQ(slurp(site.dir.path / "league.bltg"), colour);
    EXPECT_FALSE(std::filesystem::exists(site.dir.path / "league.blt.tmp"));

    // Another run holds the lock: this one waits its time, then gives up and changes nothing.
    league_lock held;
    std::string error;
    ASSERT_TRUE(take_league_lock(held, error)) << error;
    host_clock_use_fake({2027, 1, 3, 0, 14, 5, 0, 0});
    testing::internal::CaptureStderr();
    EXPECT_EQ(run_rzleague({"bulletin"}), league_exit_failed);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("league.lck: file locked"), std::string::npos);
    EXPECT_GE(host_clock_slept_ms(), host_lock_wait_ms);
    reset_host_clock();
    EXPECT_EQ(slurp(site.dir.path / "league.blt"), plain);
    drop_league_lock(held);
}

TEST(league_export_step, one_signed_packet_per_other_member_and_the_sequence_grows) {
    league_site site;
    // keygen writes the secret with mode 0600 and never prints it.
    testing::internal::CaptureStdout();
    ASSERT_EQ(make_key_pair(site.config), 0);
    std::string shown = testing::internal::GetCapturedStdout();
    std::string seed = slurp(site.dir.path / "league.key");
    struct stat st;
    ASSERT_EQ(::stat((site.dir.path / "league.key").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(shown.find(seed.substr(0, 64)), std::string::npos);
    std::string pub = slurp(site.dir.path / "league.pub");
    EXPECT_NE(shown.find("member = 1:1/1 " + pub.substr(0, 64) + " Home"), std::string::npos) << shown;
    testing::internal::CaptureStderr();
    EXPECT_EQ(make_key_pair(site.config), 1);  // never replaced
    EXPECT_NE(testing::internal::GetCapturedStderr().find("never replaces"), std::string::npos);
    EXPECT_EQ(slurp(site.dir.path / "league.key"), seed);

    uint8_t home_public[32];
    ASSERT_TRUE(parse_hex(pub.substr(0, 64), home_public, 32));
    site.dir.write("rz.usr", usr_record("SYSOP", 0) + usr_record("Lu", 1500, "01-01-27"));
    ASSERT_EQ(export_packet(site.config), 0);
    ASSERT_EQ(export_packet(site.config), 0);
    EXPECT_EQ(slurp(site.dir.path / "league.seq"), "2\n");
    for (const char* node : {"00010002", "00010003"}) {
        std::string member_dir = (site.dir.path / "league.out" / (std::string("1-1-") + (node[7] == '2' ? "2" : "3") + "-0")).string();
        // The first run's packet was not sent yet: only the newer one stays, attached once.
        EXPECT_EQ(slurp(site.dir.path / "out" / (std::string(node) + ".flo")), "^" + member_dir + "/1-1-1-0-2.rzl\n");
        std::string bytes = slurp(member_dir + "/1-1-1-0-2.rzl");
        packet_header h;
        ASSERT_EQ(read_packet_header(bytes, h), packet_ok);
        EXPECT_TRUE(packet_signature_good(bytes, home_public));
        EXPECT_EQ(h.sequence, 2u);
        ASSERT_EQ(h.count, 1u);
        league_player p = packet_record(bytes, 0);
        EXPECT_EQ(p.name.view(), "Lu");
        EXPECT_EQ(p.games_won, 3);
        EXPECT_EQ(p.last_date.view(), "01-01-27");
        EXPECT_FALSE(std::filesystem::exists(site.dir.path / "out" / (std::string(node) + ".bsy")));
    }
    EXPECT_FALSE(std::filesystem::exists(site.dir.path / "out" / "00010001.flo"));  // not to itself

    // A node the mailer holds is left for the next run; the others get theirs.
    site.dir.write("out/00010002.bsy", "");
    testing::internal::CaptureStderr();
    EXPECT_EQ(export_packet(site.config), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("1:1/2 is busy"), std::string::npos);
    EXPECT_NE(slurp(site.dir.path / "out" / "00010003.flo").find("1-1-1-0-3.rzl"), std::string::npos);
    EXPECT_EQ(slurp(site.dir.path / "out" / "00010002.flo").find("1-1-1-0-3.rzl"), std::string::npos);
}

TEST(league_inbound, which_names_are_packets) {
    for (const char* name : {"1-1-2-0-5.rzl", "X.RZL", "a.rzl.1", "a.rzl.12"}) EXPECT_TRUE(is_packet_name(name)) << name;
    for (const char* name : {"rzl", ".rz", "a.rzl.", "a.rzl.x", "a.pkt", "a.rzl.tmp", "0000ffff.dt"})
        EXPECT_FALSE(is_packet_name(name)) << name;
}

TEST(league_command_line, help_version_and_usage) {
    scratch_dir dir;
    const struct {
        std::vector<std::string> args;
        int code;
        const char* out;
    } cases[] = {
        {{"--help"}, league_exit_ok, "usage: rzleague"},
        {{"run", "--version"}, league_exit_ok, "rzleague "},
        {{}, league_exit_usage, ""},
        {{"launch"}, league_exit_usage, ""},
        {{"run", "--config"}, league_exit_usage, ""},
        {{"run"}, league_exit_usage, ""},  // no league.cnf here
    };
    for (size_t i = 0; i < std::size(cases); i++) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_EQ(run_rzleague(cases[i].args), cases[i].code) << "case " << i;
        std::string out = testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
        EXPECT_NE(out.find(cases[i].out), std::string::npos) << "case " << i;
    }
}

}  // namespace
