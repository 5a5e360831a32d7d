#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>

#include "lintel/support/byte_fields.h"
#include "lintel/support/heap_text.h"
#include "lintel/support/mbf_real.h"
#include "lintel/terminal/debug_log.h"
#include "lintel/terminal/macros.h"
#include "platform/host_printer.h"
#include "tests/support/kit_fixture.h"

using namespace kit_test;

namespace {

std::string expanded(std::string_view text) {
    cstr<255> work(text);
    expand_macros(work);
    return std::string(work.view());
}

void put_field(uint8_t* image, int offset, int width, std::string_view text) {
    put_chars(image, offset, width, text);
}

// A caller with a value in every field a macro shows.
void fill_caller() {
    caller.graphics = true;
    param_2 = "two";
    param_3 = "three";
    param_4 = "four";
    param_5w = 12345;
    param_6w = 65535;
    param_7l = 1234567;
    const uint8_t two_and_three_quarters[4] = {0, 0, 0x30, 0x82};
    std::memcpy(param_8s, two_and_three_quarters, 4);
    put_field(caller.pcboard_sys, 13, 5, "38400");
    put_field(caller.pcboard_sys, 18, 5, "9600");
    put_u16(caller.pcboard_sys, 52, 14 * 60);  // logged on at 14:00; the clock says 14:05
    put_u16(caller.pcboard_sys, 61, 60);
    put_u16(caller.pcboard_sys, 63, 1024);
    put_u16(caller.pcboard_sys, 109, 1234);
    caller.com_port = 2;
    caller.door_res_name = "\\$DOOR.RES";
    caller.system_dir = "C:\\PCB";
    caller.first_name = "JOHN";
    caller.user_name = "JOHN SMITH";
    caller.scratch_name = "S7.ZIP";
    caller.mail_name = "M7.ZIP";
    savestr(caller.system_settings.sysop_name, "Sys Op   ");
    savestr(caller.system_settings.node_name, "3  ");
    savestr(caller.system_settings.board_name, "The Board  ");
    caller.system_settings.event_time = "03:30";
    caller.user_record[393] = 42;
    caller.security_level = 110;
    caller.conference_name = "Main";
    caller.last_message_number = 7654321;
    caller.home_dir = "C:\\DOORS\\RZ";
    put_field(caller.user_record, 25, 24, "Springfield");
    put_field(caller.user_record, 61, 13, "555-1234");
    put_field(caller.user_record, 74, 13, "555-9876");
    put_field(caller.user_record, 87, 6, "261220");
    put_field(caller.user_record, 93, 5, "9:05");
    put_u16(caller.user_record, 108, 12);
    put_u16(caller.user_record, 111, 3);
    put_u16(caller.user_record, 113, 1500);
    const uint8_t bytes_2048000[8] = {0, 0, 0, 0, 0, 0, 0x7A, 0x95};
    const uint8_t bytes_1024[8] = {0, 0, 0, 0, 0, 0, 0, 0x8B};
    std::memcpy(caller.user_record + 115, bytes_2048000, 8);
    std::memcpy(caller.user_record + 208, bytes_1024, 8);
    put_field(caller.user_record, 185, 6, "261231");
}

class Macros : public ::testing::Test {
protected:
    void SetUp() override {
        start_call(test_day_at(14, 5));
        fill_caller();
    }
    void TearDown() override {
        reset_caller_record();
        reset_host_line();
        reset_host_clock();
        reset_host_printer();
    }
};

TEST_F(Macros, EveryMacroShowsItsValue) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"[$2$|$3$|$4$]", "[two|three|four]"},
        {"$5W$ $6W$ $7L$ $8S$", "12,345 65,535 1,234,567 3"},
        {"$C$/$B$/$N$/@BPS@", "9600/38400/2/9600"},
        {"$R$ $@$", "\\$DOOR.RES @C:\\PCB\\$DOOR.NAM"},
        {"$FIRST$ @FIRST@ $NAME$ @USER@", "JOHN JOHN JOHN SMITH JOHN SMITH"},
        {"$SCRATCH$ $MAIL$", "S7.ZIP M7.ZIP"},
        {"[$SYSOP$][$NODE$][@BOARDNAME@]", "[Sys Op][3][The Board]"},
        {"$CONF$ $CONFNUM$ @SECURITY@", "42 0 110"},
        {"$TIME$ @TIMELEFT@ @TIMELIMIT@ @TIMEUSED@", "1,234 1,234 60 5"},
        {"@BYTELIMIT@ @BYTESLEFT@", "1,024k 0k"},  // 2,000k downloaded today
        {"[@CITY@][@DATAPHONE@][@HOMEPHONE@]", "[Springfield][555-1234][555-9876]"},
        {"@DAYBYTES@ @DLBYTES@ @UPBYTES@", "2,000k 1k 0k"},
        {"@DLFILES@ @UPFILES@ @NUMTIMESON@", "1,500 3 12"},
        {"@EXPDATE@ @LASTDATEON@ [@LASTTIMEON@]", "12-31-26 12-20-26 [9:05 ]"},
        {"[@INCONF@] @NUMCALLS@ $MSGCOUNT$ $LASTMSGNO$", "[Main] -1 0 7,654,321"},
        {"@SYSDATE@ @SYSTIME@ @EVENT@", "12-22-26 14:05 03:30"},
        {"$YES$/$NO$", "YES/NO"},
        {"$RED$$GREEN$$YELLOW$$BLUE$",
         "\x1b[0;1;31m\x1b[0;1;32m\x1b[0;1;33m\x1b[0;1;34m"},
        {"$MAGENTA$$CYAN$$WHITE$$GRAY$$DEFAULT$",
         "\x1b[0;1;35m\x1b[0;1;36m\x1b[0;1;37m\x1b[0m\x1b[0m"},
        {"a@CLS@b@CLS@", "a\x1b[2J\fb\x1b[2J\f"},
        {"a$CLREOL$b", "a\x1b[Kb"},
        {"a$NONSTOP$b@MORE@c", "abc"},
        {"$PLAY$", "C:\\DOORS\\RZ"},
        {"@X1Fa@X1fb@X0", "\x1b[0;1;44mab"},
        {"$IFMEMBER-0$ x", "NO  x"},
        {"$IFMEMBER-12$ x", "NO  x"},
        {"$FOO$ @BAR@ $ @", "$FOO$ @BAR@ $ @"},
    };
    for (const auto& c : cases) EXPECT_EQ(expanded(c.text), c.expected) << c.text;
}

TEST_F(Macros, SourcesThatChangeTheValue) {
    const struct {
        const char* what;
        void (*prepare)();
        const char* text;
        const char* expected;
    } cases[] = {
        {"names never read stay", [] {
             free_str(caller.system_settings.sysop_name);
             free_str(caller.system_settings.node_name);
             free_str(caller.system_settings.board_name);
         },
         "$SYSOP$ $NODE$ @BOARDNAME@", "$SYSOP$ $NODE$ @BOARDNAME@"},
        {"unlimited downloads", [] { put_u16(caller.pcboard_sys, 63, 32767); },
         "@BYTELIMIT@ @BYTESLEFT@", "Unlimited Unlimited"},
        {"downloads left", [] { put_u16(caller.pcboard_sys, 63, 4096); },
         "@BYTELIMIT@ @BYTESLEFT@", "4,096k 2,096k"},
        {"negative values", [] {
             param_7l = -1234567;
             put_u16(caller.pcboard_sys, 109, uint16_t(-3));
         },
         "$7L$ $TIME$", "-1,234,567 -3"},
        {"numbers wider than 8 digits keep every digit", [] {
             param_7l = -2147483647 - 1;
             caller.last_message_number = 123456789;
         },
         "$7L$ $LASTMSGNO$", "-2,147,483,648 123,456,789"},
        {"logged on before midnight", [] {
             put_u16(caller.pcboard_sys, 52, 23 * 60 + 50);
             host_date_time t = host_now();
             t.hour = 0;
             t.minute = 10;
             host_clock_set(t);
         },
         "@TIMEUSED@", "20"},
        {"member of conference 0", [] { caller.conference_table[119] = 0x80; },
         "$IFMEMBER-0$!", "YES!"},
        {"graphics off: colours vanish", [] { caller.graphics = false; },
         "$RED$word$DEFAULT$@X1F", "word"},
        {"a long value is cut to 128", [] {
             savestr(caller.system_settings.board_name, std::string(200, 'b'));
         },
         "@BOARDNAME@!", nullptr},
    };
    for (const auto& c : cases) {
        start_call(test_day_at(14, 5));
        fill_caller();
        c.prepare();
        std::string expected = c.expected ? c.expected : std::string(128, 'b') + "!";
        EXPECT_EQ(expanded(c.text), expected) << c.what;
    }
}

TEST_F(Macros, ActionsHappenWhileExpanding) {
    line_counter = 40;
    EXPECT_EQ(expanded("@CLS@x"), "\x1b[2J\fx");
    EXPECT_EQ(line_counter, 1);
    EXPECT_EQ(expanded("$NONSTOP$"), "");
    EXPECT_EQ(line_counter, -30000);

    fake_line.from_door.clear();
    cstr<255> text("a@BEEP@b@BEEP@");
    expand_macros(text);
    EXPECT_EQ(text, "ab");
    EXPECT_EQ(sent(), "\a");
}

TEST_F(Macros, ColourMacrosLeaveTheLastInTableOrder) {
    // $RED$ comes before $GREEN$ in the table, whatever their order in the text.
    EXPECT_EQ(expanded("$GREEN$a$RED$b"), "\x1b[0;1;32ma\x1b[0;1;31mb");
    EXPECT_EQ(last_color, "\x1b[0;1;32m");
    EXPECT_EQ(expanded("$RED$a$GREEN$b"), "\x1b[0;1;31ma\x1b[0;1;32mb");
    EXPECT_EQ(last_color, "\x1b[0;1;32m");
    caller.graphics = false;
    EXPECT_EQ(expanded("$RED$word$DEFAULT$"), "word");
    EXPECT_EQ(last_color, "");
}

TEST_F(Macros, ReplacementLimitsAndRestarts) {
    std::string eleven;
    for (int i = 0; i < 11; i++) eleven += "$YES$";
    EXPECT_EQ(expanded(eleven), "YESYESYESYESYESYESYESYESYESYESYES");

    // Twenty actions at most (the first and 19 restarts), then the pass goes on and later
    // macros still expand.
    std::string many;
    for (int i = 0; i < 21; i++) many += "$NO$$YES$";
    std::string many_expected;
    for (int i = 0; i < 21; i++) many_expected += "NOYES";
    EXPECT_EQ(expanded(many), many_expected);

    // A macro whose source was never read uses up no restarts.
    free_str(caller.system_settings.sysop_name);
    caller.first_name = "JOHN";
    std::string text = "$SYSOP$ ";
    for (int i = 0; i < 11; i++) text += "$NO$";
    EXPECT_EQ(expanded(text), "$SYSOP$ NONONONONONONONONONONO");

    // The buffer keeps its first 255 characters.
    caller.user_name = "ABCDEFGHIJ";
    EXPECT_EQ(expanded(std::string(248, '.') + "$NAME$"), std::string(248, '.') + "ABCDEFG");
}

TEST_F(Macros, ParameterMacrosComeLast) {
    const struct {
        const char* p2;
        const char* p3;
        const char* p4;
        const char* text;
        const char* expected;
    } cases[] = {
        {"", "$YES$", "", "$3$", "$YES$"},
        {"<$3$>", "x", "", "$2$", "<$3$>"},
        {"<$4$>", "y", "z", "$2$$4$", "<$4$>z"},
        {"", "$2$", "", "$3$", "$2$"},
    };
    for (const auto& c : cases) {
        param_2 = c.p2;
        param_3 = c.p3;
        param_4 = c.p4;
        EXPECT_EQ(expanded(c.text), c.expected) << c.text;
    }
    // A value from the first pass is not searched for parameter macros either.
    caller.user_name = "$2$!";
    param_2 = "P";
    EXPECT_EQ(expanded("$NAME$ $2$"), "$2$! P");
}

// A value is data: a caller's name that spells codes and macros is shown as typed, acts on
// nothing, and the text around it still expands; in the inert form its openers are replaced.
TEST_F(Macros, ValuesAreNeverExpandedAgain) {
    const struct {
        const char* name;
        const char* inert;
    } names[] = {
        {"@X8F@CLS@@BEEP@ EVIL", "\xe0" "X8F\xe0" "CLS@\xe0" "BEEP@ EVIL"},
        {"@WAIT@@WAIT@", "\xe0" "WAIT@\xe0" "WAIT@"},
        {"$NONSTOP$", "SNONSTOP$"},
        {"$NAME$ $NAME$ LOOP", "SNAME$ SNAME$ LOOP"},
        {"BOB@HOME $5", "BOB@HOME $5"},
    };
    for (const auto& c : names) {
        caller.user_name = c.name;
        param_3 = c.name;
        line_counter = 5;
        forget_sent();
        EXPECT_EQ(expanded("$RED$$NAME$ Off $3$@USER@$YES$"),
                  std::string("\x1b[0;1;31m") + c.name + " Off " + c.name + c.name + "YES")
            << c.name;
        EXPECT_EQ(line_counter, 5) << c.name;
        EXPECT_EQ(sent(), "") << c.name;  // no bell, no pause
        cstr<255> log_text("$NAME$ Off");
        expand_macros(log_text, macro_values::inert);
        EXPECT_EQ(log_text, std::string(c.inert) + " Off") << c.name;
    }
    // A colour code of the text's own that a value would complete vanishes on its own.
    caller.user_name = "1FBOB";
    EXPECT_EQ(expanded("@X$NAME$ @X1F"), "1FBOB \x1b[0;1;44m");
    // $IFMEMBER- takes its digits from the text only.
    caller.user_name = "5X";
    EXPECT_EQ(expanded("$IFMEMBER-$NAME$"), "NO 5X");
}

TEST_F(Macros, BraceTextsStayForTheDebugLogInALanguage) {
    caller.debug_log_open = true;
    put_field(caller.pcboard_sys, 80, 4, ".FR");
    EXPECT_EQ(expanded("{$YES$"), "{$YES$");
    EXPECT_EQ(expanded("$YES${"), "YES{");
    put_field(caller.pcboard_sys, 80, 4, "");
    EXPECT_EQ(expanded("{$YES$"), "{YES");
}

TEST_F(Macros, MessageBaseHeaderFeedsNumcallsAndMsgcount) {
    std::string path = testing::TempDir() + "macros_msgs.dat";
    uint8_t header[128] = {};
    long_to_mbf_single(77, header + 8);
    long_to_mbf_single(4321, header + 12);
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(header), sizeof header);
    }
    caller.message_base_name = path;
    // @NUMCALLS@ comes first in the order, so $MSGCOUNT$ shows the fresh header.
    EXPECT_EQ(expanded("$MSGCOUNT$/@NUMCALLS@"), "77/4,321");
    std::remove(path.c_str());
}

TEST_F(Macros, WaitPromptsBeforeTheTextAndLeavesItIntact) {
    host_console_feed_keys("\r");
    put_macro_text("$RED$a@WAIT@b$3$");
    std::string out = sent();
    size_t prompt = out.find("Press (Enter) to continue:");
    ASSERT_NE(prompt, std::string::npos) << out;
    std::string text = "\x1b[0;1;31mabthree";
    ASSERT_GE(out.size(), text.size());
    EXPECT_EQ(out.substr(out.size() - text.size()), text);
    EXPECT_LT(prompt, out.size() - text.size());
}

TEST_F(Macros, RandomTextsNeverBreakTheExpander) {
    // Fragments of macro names mixed with random bytes; @WAIT@ is left out (it waits for Enter).
    const char* fragments[] = {"$", "@", "@X", "$2$", "$3$", "$4$", "$5W$", "$7L$", "$YES$", "$NO$",
                               "$NAME$", "$IFMEMBER-", "$IFMEMBER-9", "@X0", "@XF", "@X00", "@XFF",
                               "$RED$", "@CLS@", "$NONSTOP$", "@MORE@", "@BEEP@", "$SYSOP$",
                               "@NUMCALLS@", "@BYTESLEFT@", "$CLREOL$", "$FIRST$", "{"};
    std::mt19937 random(20261222);
    for (int round = 0; round < 3000; round++) {
        std::string text;
        int pieces = int(random() % 40);
        for (int i = 0; i < pieces; i++) {
            if (random() % 3 == 0) {
                text += fragments[random() % (sizeof fragments / sizeof fragments[0])];
            } else {
                text += char(random() % 256);
            }
        }
        param_2 = text.substr(0, 128);
        caller.user_name = text.substr(0, 30);
        caller.first_name = text.substr(text.size() / 2, 20);
        caller.highest_conference = int16_t(random() % 200);
        cstr<255> work(text);
        expand_macros(work);
        ASSERT_LE(work.size(), 255) << "round " << round;
    }
}

}  // namespace
