// The fatal-error road: $door.err, the local screen, the caller, exit code 99, also when
// the error log cannot be written; the delay prompt; run-time errors from the host.
#include <gtest/gtest.h>

#include <csignal>
#include <exception>

#include "lintel/support/dos_memory.h"
#include "lintel/support/fatal_error.h"
#include "lintel/support/tests/support_test_setup.h"

using namespace support_test;

namespace {

class fatal_error_test : public support_fixture {};

TEST_F(fatal_error_test, writes_the_error_log_tells_everyone_and_ends_with_99) {
    start_remote_call();
    caller.program_name = "RZ 1.9";
    caller.user_name = "JOHN SMITH";
    param_3 = "C:\\RZ.CNF";
    EXPECT_EQ(exit_code_of([] { fatal_error("Trouble with $3$"); }), 99);

    std::string log = read_host_file(host("$door.err"));
    EXPECT_EQ(log.substr(0, 15), "04-17-91 21:05 ");
    EXPECT_NE(log.find(" in RZ 1.9 3.40 of 04-01-91\r\n Trouble with C:\\RZ.CNF\r\n"), std::string::npos) << log;
    EXPECT_NE(screen.find("in RZ 1.9 3.40 of 04-01-91\r\n"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Trouble with C:\\RZ.CNF"), std::string::npos) << screen;
    EXPECT_NE(sent().find("Fatal Error!  Returning to system..."), std::string::npos) << sent();
    EXPECT_NE(screen.find("(15 second delay) Press (Enter): \a\a"), std::string::npos);
    EXPECT_GE(host_clock_slept_ms(), 15000);  // nobody pressed a key

    // A second report is appended after the first.
    reset_fatal_error();
    EXPECT_EQ(exit_code_of([] { error_exit("second"); }), 99);
    log = read_host_file(host("$door.err"));
    EXPECT_NE(log.find("\r\n Error: second\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Trouble with"), std::string::npos);
}

TEST_F(fatal_error_test, error_log_that_cannot_be_opened_still_ends_the_door) {
    host_files_fail(host_call_create, 1, dos_access_denied, true);
    host_files_fail(host_call_open, 1, dos_access_denied, true);
    EXPECT_EQ(exit_code_of([] { error_exit("no log"); }), 99);
    EXPECT_FALSE(std::filesystem::exists(host("$door.err")));
    EXPECT_NE(screen.find("\a\a\r\n"), std::string::npos);
    EXPECT_NE(screen.find("Error: no log"), std::string::npos) << screen;
    EXPECT_NE(screen.find("on file [$door.err] during [OPEN]"), std::string::npos) << screen;
}

TEST_F(fatal_error_test, error_exit_cuts_long_texts_and_cant_open_names_the_file) {
    std::string long_text(200, 'z');
    EXPECT_EQ(exit_code_of([&] { error_exit(long_text); }), 99);
    std::string log = read_host_file(host("$door.err"));
    EXPECT_NE(log.find(" Error: " + std::string(128, 'z') + "\r\n"), std::string::npos) << log;

    reset_fatal_error();
    set_file_name("C:\\PCB\\PCBOARD.DAT");
    EXPECT_EQ(exit_code_of([] { cant_open_error(108); }), 99);
    log = read_host_file(host("$door.err"));
    EXPECT_NE(log.find(" Error: [108] Can't open: C:\\PCB\\PCBOARD.DAT\r\n"), std::string::npos) << log;
}

TEST_F(fatal_error_test, runtime_error_text_has_number_and_address) {
    EXPECT_EQ(runtime_error_text(201, 0x0001ABCD), "Runtime error: 201 PC=0001:ABCD");
    EXPECT_EQ(runtime_error_text(216, 0x7F12345678ULL), "Runtime error: 216 PC=1234:5678");
    EXPECT_EQ(exit_code_of([] { runtime_error_exit(201, 0x00120034); }), 99);
    std::string log = read_host_file(host("$door.err"));
    EXPECT_NE(log.find("\r\n Runtime error: 201 PC=0012:0034\r\n"), std::string::npos) << log;
}

TEST_F(fatal_error_test, memory_that_cannot_be_had_ends_at_once) {
    host_env_set_max_free_block(1000);
    uint8_t* block = nullptr;
    dos_getmem(block, 100);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block[99], 0);
    dos_freemem(block);
    EXPECT_EQ(block, nullptr);
    dos_freemem(block);
    EXPECT_EQ(dos_max_avail(), 1000);

    EXPECT_EQ(exit_code_of([&] { dos_getmem(block, 5000); }), 99);
    EXPECT_EQ(screen, "\r\ndos_getmem: Can't allocate 5000 bytes.\r\nLargest available block is 1000 bytes.");
    EXPECT_FALSE(std::filesystem::exists(host("$door.err")));  // no error log, no close-down
}

using fatal_error_death_test = fatal_error_test;

TEST_F(fatal_error_death_test, host_run_time_errors_take_the_fatal_road) {
    struct row {
        int signal_number;
        const char* report;
    };
    const row rows[] = {{SIGSEGV, " Runtime error: 216 PC="}, {SIGFPE, " Runtime error: 200 PC="}};
    for (const row& r : rows) {
        std::filesystem::remove(host("$door.err"));
        EXPECT_EXIT(
            {
                reset_host_process();
                install_runtime_error_handler();
                std::raise(r.signal_number);
            },
            ::testing::ExitedWithCode(99), "");
        std::string log = read_host_file(host("$door.err"));
        EXPECT_NE(log.find(r.report), std::string::npos) << log;
    }
    std::filesystem::remove(host("$door.err"));
    EXPECT_EXIT(
        {
            reset_host_process();
            install_runtime_error_handler();
            std::terminate();
        },
        ::testing::ExitedWithCode(99), "");
    EXPECT_NE(read_host_file(host("$door.err")).find(" Runtime error: 217 PC="), std::string::npos);
}

}  // namespace
