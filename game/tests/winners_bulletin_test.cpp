// The winners bulletin: both files byte for byte against golden files, the no-winners line,
// the 400 best of a longer rz.usr, and the offer to show it.
#include "game/winners_bulletin.h"

#include "game/tests/game_test_support.h"
#include "tests/support/text_count.h"

using namespace game_test;

namespace {

std::string golden(const std::string& name) {
    std::ifstream in(std::string(RZ_SOURCE_DIR) + "/game/tests/golden/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct WinnersBulletin : ::testing::Test {
    void SetUp() override { start_game_call(); }
    void TearDown() override { leave_directory(); }
};

// Ties keep the order of rz.usr, a negative total sorts below 0, SYSOP is listed like anyone.
TEST_F(WinnersBulletin, BothFilesMatchTheirGoldenCopies) {
    write_file("rz.usr", player_image("SYSOP", 0, "", 0, 0, 0) +
                             player_image("ALICE WONDER", 3, test_date, 1, 1500, 3) +
                             player_image("BOB BUILDER", 1, test_date, 1, 500, 1) +
                             player_image("CAROL SINGER", 5, test_date, 2, 1500, 3) +
                             player_image("DAVE NEGATIVE", 1, test_date, 1, -500, 0) +
                             player_image("EVE", 1, test_date, 1, 0, 0) +
                             player_image("ABCDEFGHIJKLMNOPQRSTUVWX", 9, test_date, 1, 123456789, 0));
    game_settings.bulletin_path = "RZ.BLT";
    write_bulletin();
    EXPECT_EQ(file_bytes("RZ.BLT"), golden("winners.blt"));
    EXPECT_EQ(file_bytes("RZ.BLTg"), golden("winners.bltg"));
    // The caller saw the wait line while the table was sorted.
    EXPECT_NE(sent().find(std::string("\r\n\r\n\r\n\r\n\r\n\r\n") +
                          centred(colour(2), "Hang on a second or two!!!")),
              std::string::npos);
}

TEST_F(WinnersBulletin, NoPointsYetAndTheOfferDeclined) {
    write_file("rz.usr", player_image("SYSOP", 0, "", 0, 0, 0) + player_image("JOHN SMITH", 1, test_date, 1, 0, 0));
    caller_types("n\r");
    show_winners();
    std::string entries = "SYSOP" + std::string(19 + 26 + 8, ' ') + "0\r\n" + "JOHN SMITH" +
                          std::string(14 + 26 + 8, ' ') + "0\r\n";
    std::string plain = file_bytes("blt99");
    EXPECT_EQ(plain.substr(plain.size() - entries.size() - 23), entries + "Sorry no winners yet!\r\n");
    std::string colour_file = file_bytes("blt99g");
    EXPECT_EQ(colour_file.substr(colour_file.size() - 23 - colour(7).size()),
              colour(7) + "Sorry no winners yet!\r\n");
    EXPECT_EQ(sent().find("User Name"), std::string::npos);  // not displayed
}

// Names that spell codes and macros, listed for another caller: the viewer's screen shows
// them as typed and gets nothing from them (no bell, blink, clear screen, form feed, pause,
// paging turned off); neither bulletin holds a code a display-file reader would act on.
TEST_F(WinnersBulletin, HostileNamesReachTheViewerAsText) {
    const char* hostile[] = {"@X8F@CLS@@BEEP@ EVIL", "@WAIT@@WAIT@", "$NONSTOP$", "$NAME$ $NAME$ LOOP"};
    std::string bytes;
    for (int i = 0; i < 4; i++) bytes += player_image(hostile[i], 1, test_date, 1, 900 - i, 0);
    for (int i = 0; i < 12; i++) bytes += player_image("CALLER " + std::to_string(i), 1, test_date, 1, 10, 0);
    write_file("rz.usr", bytes);
    set_page_length(10);
    caller_types("\r\r\r\r\r");  // see the list, Enter at each More prompt, the pause
    show_winners();

    std::string out = sent();
    EXPECT_EQ(out.find('\a'), std::string::npos);
    EXPECT_EQ(out.find('\f'), std::string::npos);
    EXPECT_EQ(out.find(";5"), std::string::npos);  // no blink
    EXPECT_EQ(count_of(out, "\x1b[2J"), 3u);      // the door's two and the bulletin's own
    EXPECT_EQ(count_of(out, "Press (Enter) to continue:"), 1u);
    EXPECT_GE(count_of(out, "More:"), 1u);          // paging still on
    std::string screen = screen_text();
    for (const char* name : hostile) EXPECT_NE(screen.find(name), std::string::npos) << name;
    for (const char* file : {"blt99", "blt99g"}) {
        std::string bulletin = file_bytes(file);
        for (std::string_view code : {"@X", "@CLS@", "@BEEP@", "@WAIT@", "$NONSTOP$", "$NAME$"})
            EXPECT_EQ(bulletin.find(code), std::string::npos) << file << " " << code;
    }
    EXPECT_EQ(file_bytes("rz.usr"), bytes);  // the names stay as typed
}

// With more than 400 callers the table keeps the 400 with the most points, ties in file order.
TEST_F(WinnersBulletin, LongFileListsTheFourHundredBest) {
    std::string bytes;
    for (int i = 0; i < 405; i++) {
        int32_t points = i >= 400 ? 1000 + i : 10;
        bytes += player_image("CALLER " + std::to_string(i), 1, test_date, 1, points, 0);
    }
    write_file("rz.usr", bytes);
    write_bulletin();
    ASSERT_EQ(player_table.count, 400);
    for (int k = 1; k <= 5; k++) EXPECT_EQ(player_table.entries[k].points, 1405 - k);
    for (int k = 6; k <= 400; k++)
        ASSERT_EQ(std::string(player_table.entries[k].name.view()), "CALLER " + std::to_string(k - 6)) << k;
    std::string plain = file_bytes("blt99");
    EXPECT_NE(plain.find("CALLER 404"), std::string::npos);
    EXPECT_NE(plain.find("CALLER 394 "), std::string::npos);
    EXPECT_EQ(plain.find("CALLER 395 "), std::string::npos);
}

}  // namespace
