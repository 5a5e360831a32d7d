// The host's log on standard error: the prefix, which reports go there and when, the second
// copy after the console's terminal is given back, the file and operation of an I/O error,
// and the delay prompt reading the terminal before the console has it.
#include <gtest/gtest.h>

#include "lintel/support/heap_text.h"
#include "lintel/support/host_log.h"
#include "lintel/support/tests/support_test_setup.h"
#include "lintel/terminal/caller_log.h"
#include "platform/fakes/fake_clock.h"
#include "platform/fakes/fake_door_stdio.h"

using namespace support_test;

namespace {

class host_log_test : public support_fixture {};

TEST_F(host_log_test, line_has_the_prefix_and_stays_one_line) {
    struct text_case {
        const char* node;
        std::string text, expected;
    };
    const text_case cases[] = {
        {nullptr, "Error: no log", "rzdoor[-]: Error: no log"},
        {"", "x", "rzdoor[-]: x"},
        {"  7 ", "      JOHN SMITH (12:01) ", "rzdoor[7]: JOHN SMITH (12:01)"},
        {"7", "name \x1b]0;owned\a here\r\n", "rzdoor[7]: name  ]0;owned  here"},
    };
    host_log_program = "rzdoor";
    for (size_t i = 0; i < std::size(cases); i++) {
        SCOPED_TRACE(testing::Message() << "case " << i);
        if (cases[i].node) savestr(caller.system_settings.node_name, cases[i].node);
        EXPECT_EQ(std::string(host_log_text(cases[i].text).view()), cases[i].expected);
    }
}

TEST_F(host_log_test, fatal_report_caller_log_and_dos_errors_go_there_once_each) {
    host_log_program = "rzdoor";
    savestr(caller.system_settings.node_name, "3");
    savestr(caller.system_settings.caller_log_path, "CALLER");
    log_message("Keyboard Time Expired!", false);
    host_files_fail(host_call_create, 1, dos_access_denied, false);
    dos_create("NEW.TXT");
    reset_host_files();
    EXPECT_EQ(exit_code_of([] { error_exit("[2] Can't open: C:\\PCB\\PCBOARD.SYS"); }), 99);
    EXPECT_EQ(fake_door_stdio.error_text,
              "rzdoor[3]: Keyboard Time Expired!\n"
              "rzdoor[3]: DOS error [ACCESS DENIED] on file [NEW.TXT] during [CREAT]\n"
              "rzdoor[3]: Error: [2] Can't open: C:\\PCB\\PCBOARD.SYS\n");
    // The caller log still has its line of the fatal error.
    EXPECT_NE(read_host_file(host("CALLER")).find("Error: [2] Can't open"), std::string::npos);
}

// Names are code page 437; the host's log gets them as UTF-8, letters and the stand-in for an
// @ that would open a code alike, and a name's control codes as blanks.
TEST_F(host_log_test, lines_are_utf8_from_code_page_437) {
    host_log_program = "rzdoor";
    savestr(caller.system_settings.node_name, "3");
    log_message("JOS\x82 M\x9aLLER \xe0X1F \xb0\x1b[2J", false);
    EXPECT_EQ(fake_door_stdio.error_text, "rzdoor[3]: JOS\u00e9 M\u00dcLLER \u03b1X1F \u2591 [2J\n");
}

TEST_F(host_log_test, nothing_goes_there_when_it_is_the_line_or_the_console) {
    fake_door_stdio.error_separate = false;
    savestr(caller.system_settings.caller_log_path, "CALLER");
    log_line("a caller log line");
    EXPECT_EQ(exit_code_of([] { error_exit("stopped"); }), 99);
    EXPECT_EQ(fake_door_stdio.error_text, "");
}

std::string written_before_restore = "unset";
void note_restore() { written_before_restore = fake_door_stdio.error_text; }

TEST_F(host_log_test, report_written_again_after_the_console_gives_the_terminal_back) {
    reset_host_log();
    fake_door_stdio.error_separate = false;
    fake_door_stdio.error_on_console = true;
    written_before_restore = "unset";
    host_add_restore(note_restore);
    EXPECT_EQ(exit_code_of([] { error_exit("stopped"); }), 99);
    EXPECT_EQ(written_before_restore, "");
    EXPECT_EQ(fake_door_stdio.error_text, "lintel[-]: Error: stopped\n");
}

TEST_F(host_log_test, io_error_report_names_the_file_and_the_operation) {
    struct io_case {
        const char* name;
        void (*failing_step)();
        int error_number;
        uint64_t address;
        const char* detail;  // nullptr: no line of detail
    };
    const io_case cases[] = {
        {"open of a missing file", [] { dos_open("C:\\WORK\\RZ.USR", dos_mode_read_write); }, 2, 0,
         " File [C:\\WORK\\RZ.USR] during [OPEN]"},
        {"short write names the handle's file",
         [] {
             int16_t handle = dos_create("RZ.BLT");
             dos_exists("OTHER.TXT");
             host_files_fail(host_call_write, 1, dos_access_denied, false);
             uint8_t byte = 'x';
             dos_write(handle, &byte, 1);
         },
         101, 0, " File [RZ.BLT] during [WRITE]"},
        {"a fault with an address is no I/O error", [] { dos_open("C:\\X", dos_mode_read); }, 216, 0x10020,
         nullptr},
    };
    reset_host_log();
    for (const io_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(host("$door.err"));
        reset_fatal_error();
        reset_host_files();
        reset_dos_file();
        fake_door_stdio.error_text.clear();
        c.failing_step();
        reset_host_files();
        EXPECT_EQ(exit_code_of([&] { runtime_error_exit(c.error_number, c.address); }), 99);
        std::string log = read_host_file(host("$door.err"));
        std::string report = std::string(runtime_error_text(c.error_number, c.address).view());
        if (c.detail) {
            EXPECT_NE(log.find(" " + report + "\r\n" + c.detail + "\r\n"), std::string::npos) << log;
            EXPECT_NE(fake_door_stdio.error_text.find("lintel[-]: " + std::string(c.detail + 1) + "\n"),
                      std::string::npos)
                << fake_door_stdio.error_text;
        } else {
            EXPECT_EQ(log.find(" File ["), std::string::npos) << log;
        }
    }
}

TEST_F(host_log_test, delay_prompt_reads_the_terminal_before_the_console_has_it) {
    struct delay_case {
        const char* name;
        bool has_terminal;
        std::string typed;
        int64_t slept_at_least, slept_at_most;
    };
    const delay_case cases[] = {
        {"a key ends the wait", true, "\r", 0, 100},
        {"nobody types: 15 seconds", true, "", 15000, 15000},
        {"no terminal: 15 seconds", false, "x", 15000, 20000},
    };
    for (const delay_case& c : cases) {
        SCOPED_TRACE(c.name);
        host_door_stdio_use_fake();
        host_clock_use_fake(moment(1991, 4, 17, 21, 5));
        fake_door_stdio.has_terminal = c.has_terminal;
        fake_door_stdio.typed = c.typed;
        delay_prompt();
        EXPECT_GE(host_clock_slept_ms(), c.slept_at_least);
        EXPECT_LE(host_clock_slept_ms(), c.slept_at_most);
        EXPECT_FALSE(fake_door_stdio.terminal_taken);
        EXPECT_EQ(fake_door_stdio.terminal_given_back, c.has_terminal ? 1 : 0);
        // The wait blocks on the terminal in the prompt's steps, never in a tight loop.
        EXPECT_LE(fake_door_stdio.terminal_waits, c.has_terminal ? 150 : 0);
    }
}

}  // namespace
