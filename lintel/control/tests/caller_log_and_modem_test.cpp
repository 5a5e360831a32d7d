// The caller log (62-character lines, CR LF, printer copy) and the modem exchanges of a
// dropped call (hang-up timing, off-hook attempts, response reading).
#include <gtest/gtest.h>

#include "lintel/control/modem_control.h"
#include "lintel/control/tests/control_test_setup.h"
#include "lintel/support/byte_fields.h"
#include "lintel/support/heap_text.h"
#include "lintel/terminal/caller_log.h"
#include "tests/support/text_count.h"

using namespace control_test;
using namespace pcboard_fixture;

namespace {

struct CallerLogTest : ::testing::Test {
    system_directory dir;
    void SetUp() override {
        reset_kit(dir, test_day_at(21, 5));
        dir.write_all();
        write_file(dir.work / "RZ.CNF", std::string("BIOS\r\n"));
        command_line_args args({"RZ.CNF", "C:\\PCB"});
        start_kit(args);
        door_startup();
    }
    void TearDown() override { std::filesystem::current_path(dir.root.parent_path()); }
    std::string caller_log() const { return read_text(dir.pcb / "CALLER"); }
};

TEST_F(CallerLogTest, LinesAreExactly62CharactersWithMacrosExpanded) {
    log_line("$FIRST$ was here");
    log_line(std::string(70, 'x') + "END");
    log_message("Keyboard Time Expired!", false);
    EXPECT_EQ(caller_log(), "JOHN was here" + std::string(49, ' ') + "\r\n" + std::string(62, 'x') +
                                "\r\n      Keyboard Time Expired!" + std::string(34, ' ') + "\r\n");
    EXPECT_TRUE(printed.empty());  // PCBoard's printer switch is off
}

TEST_F(CallerLogTest, ShownMessageReachesTheCallerAndIsCutTo128) {
    fake_line.from_door.clear();
    log_message(std::string(130, 'q'), true);
    EXPECT_NE(fake_line.from_door.find(std::string(128, 'q') + "\r\n"), std::string::npos);
    EXPECT_EQ(fake_line.from_door.find(std::string(129, 'q')), std::string::npos);
    EXPECT_EQ(caller_log(), "      " + std::string(56, 'q') + "\r\n");
}

TEST_F(CallerLogTest, NoCallerLogNamedWritesNothing) {
    savestr(caller.system_settings.caller_log_path, "");
    log_line("nothing");
    EXPECT_FALSE(dir.exists("CALLER"));
}

TEST_F(CallerLogTest, PrinterCopyAndPrinterTimeOut) {
    caller.pcboard_sys[2] = '-';
    caller.pcboard_sys[3] = '1';
    caller.system_settings.printer_port = 1;
    log_line("first");
    EXPECT_EQ(printed, "first\r\n");

    printer_timeout_after = 0;
    caller.printer_echo = true;
    log_line("second");
    EXPECT_EQ(printed, "first\r\n");
    EXPECT_EQ(get_chars(caller.pcboard_sys, 2, 2), " 0");
    EXPECT_FALSE(caller.printer_echo);
    // The caller log still gets the line.
    EXPECT_NE(caller_log().find("second"), std::string::npos);

    // A printer number the machine does not have behaves as a printer that timed out.
    printer_timeout_after = -1;
    caller.pcboard_sys[2] = '-';
    caller.system_settings.printer_port = 7;
    print_text("x");
    EXPECT_EQ(get_chars(caller.pcboard_sys, 2, 2), " 0");
    EXPECT_EQ(printed, "first\r\n");
}

// A modem on the in-memory line: it echoes what it is sent and answers each AT command
// line with the reply.
std::string modem_reply = "OK";
const host_line_device* plain_fake = &host_line_fake;

int modem_write(const uint8_t* bytes, int count) {
    int n = plain_fake->write(bytes, count);
    std::string sent(reinterpret_cast<const char*>(bytes), size_t(n));
    fake_line.to_door += sent;  // the echo
    static std::string pending;
    for (char c : sent) {
        if (c != '\r') {
            pending += c;
            continue;
        }
        if (pending.starts_with("AT")) fake_line.to_door += "\r\n" + modem_reply + "\r\n";
        pending.clear();
    }
    return n;
}

host_line_device modem_line() {
    host_line_device device = host_line_fake;
    device.write = modem_write;
    return device;
}

struct ModemTest : CallerLogTest {};

TEST_F(ModemTest, OffHookUntilTheModemAnswersOk) {
    const std::pair<const char*, int> cases[] = {{"OK", 1}, {"ERROR", 6}};
    for (auto [reply, attempts] : cases) {
        SCOPED_TRACE(reply);
        modem_reply = reply;
        static host_line_device device;
        device = modem_line();
        host_line = device;
        fake_line.from_door.clear();
        fake_line.to_door.clear();
        reset_local_console();
        go_off_hook();
        EXPECT_EQ(count_of(fake_line.from_door, "ATH1M0\r"), size_t(attempts));
        std::string expected_screen = "Going Off-Hook ...";
        for (int i = 0; i < attempts; i++) expected_screen += std::string(reply) + " ";
        EXPECT_EQ(std::string(local_row_text(1).view()).substr(0, expected_screen.size()), expected_screen);
        EXPECT_TRUE(fake_line.dtr);
    }
}

TEST_F(ModemTest, NoOffHookWithoutAPortOrForALocalCaller) {
    caller.com_port = 0;
    go_off_hook();
    caller.com_port = 1;
    caller.local_login = true;
    go_off_hook();
    EXPECT_TRUE(fake_line.from_door.empty());
}

TEST_F(ModemTest, ResponseLineOrQuestionMarkAfterFiveSeconds) {
    fake_line.to_door = "\r\nCONNECT 2400\r\n";
    EXPECT_EQ(read_modem_response().view(), "CONNECT 2400");
    int64_t start = host_monotonic_ms();
    EXPECT_EQ(read_modem_response().view(), "?");
    int64_t waited = host_monotonic_ms() - start;
    EXPECT_GE(waited, 5000);
    EXPECT_LE(waited, 7000);
    // A one-character line is no response.
    fake_line.to_door = "0\r\n";
    EXPECT_EQ(read_modem_response().view(), "?");
}

TEST_F(ModemTest, HangUpWaitsLongerForAnErrorCorrectingConnection) {
    struct hang_case {
        bool local_login;
        const char* connect;
        int64_t slept;
    };
    const hang_case cases[] = {{false, "14400", 5500}, {false, "38400", 1000}, {true, "14400", 1000}};
    for (const hang_case& c : cases) {
        SCOPED_TRACE(c.connect);
        caller.local_login = c.local_login;
        put_chars(caller.pcboard_sys, 18, 5, c.connect);
        fake_line.dtr = true;
        int64_t before = host_clock_slept_ms();
        hang_up();
        // The waits are the delays; the output drain before them may add a few slices.
        EXPECT_GE(host_clock_slept_ms() - before, c.slept);
        EXPECT_LT(host_clock_slept_ms() - before, c.slept + 100);
        EXPECT_FALSE(fake_line.dtr);
    }
}

}  // namespace
