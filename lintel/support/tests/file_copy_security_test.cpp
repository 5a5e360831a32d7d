// copy_file and move_file (whole copies, a full disk, no memory) and the file security
// list with its levels and passwords.
#include <gtest/gtest.h>

#include "lintel/support/fatal_error.h"
#include "lintel/support/file_copy.h"
#include "lintel/control/file_security.h"
#include "lintel/support/tests/support_test_setup.h"
#include "platform/host_console.h"

using namespace support_test;

namespace {

class file_copy_test : public support_fixture {};

std::string pattern_bytes(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; i++) s[i] = char(i * 7 + i / 251);
    return s;
}

TEST_F(file_copy_test, copies_of_buffer_multiples_and_odd_sizes_are_whole) {
    host_env_set_max_free_block(copy_buffer_max + copy_memory_reserve);
    const size_t sizes[] = {0, 1, 32768, 65536, 70000};
    for (size_t size : sizes) {
        const std::string bytes = pattern_bytes(size);
        write_host_file(host("SRC.DAT"), bytes);
        EXPECT_TRUE(copy_file("C:\\SRC.DAT", "C:\\DST.DAT")) << size;
        EXPECT_EQ(read_host_file(host("DST.DAT")), bytes) << size;
    }
    host_env_set_max_free_block(3000);  // a small block: a 952-byte buffer
    const std::string bytes = pattern_bytes(5000);
    write_host_file(host("SRC.DAT"), bytes);
    EXPECT_TRUE(copy_file("C:\\SRC.DAT", "C:\\DST.DAT"));
    EXPECT_EQ(read_host_file(host("DST.DAT")), bytes);
    EXPECT_EQ(screen, "");
}

TEST_F(file_copy_test, full_disk_deletes_the_partial_copy_and_says_so) {
    write_host_file(host("SRC.DAT"), pattern_bytes(40000));
    host_files_limit_writes(1000);
    EXPECT_FALSE(copy_file("C:\\SRC.DAT", "C:\\DST.DAT"));
    EXPECT_FALSE(std::filesystem::exists(host("DST.DAT")));
    EXPECT_NE(screen.find("Sorry, no disk space for C:\\DST.DAT"), std::string::npos) << screen;
}

TEST_F(file_copy_test, no_memory_copies_nothing) {
    write_host_file(host("SRC.DAT"), "data");
    host_env_set_max_free_block(copy_memory_reserve);
    EXPECT_FALSE(copy_file("C:\\SRC.DAT", "C:\\DST.DAT"));
    EXPECT_EQ(read_host_file(host("DST.DAT")), "");
    EXPECT_NE(screen.find("Can't allocate COPY_FILE buffer!"), std::string::npos) << screen;
}

TEST_F(file_copy_test, missing_source_returns_quietly) {
    EXPECT_FALSE(copy_file("C:\\NONE.DAT", "C:\\DST.DAT"));
    EXPECT_FALSE(std::filesystem::exists(host("DST.DAT")));
    EXPECT_EQ(screen, "");
}

TEST_F(file_copy_test, move_renames_or_copies_and_keeps_the_source_when_the_copy_fails) {
    write_host_file(host("EVENT.SYS"), "event");
    EXPECT_EQ(move_file("C:\\EVENT.SYS", "C:\\EVENT.BAT"), 0);
    EXPECT_EQ(read_host_file(host("EVENT.BAT")), "event");
    EXPECT_FALSE(std::filesystem::exists(host("EVENT.SYS")));

    // Onto an existing file the rename fails: copy, then delete the source.
    write_host_file(host("EVENT.SYS"), "new event");
    EXPECT_EQ(move_file("C:\\EVENT.SYS", "C:\\EVENT.BAT"), 0);
    EXPECT_EQ(read_host_file(host("EVENT.BAT")), "new event");
    EXPECT_FALSE(std::filesystem::exists(host("EVENT.SYS")));

    write_host_file(host("EVENT.SYS"), pattern_bytes(5000));
    host_files_fail(host_call_rename, 1, dos_access_denied, false);
    host_files_limit_writes(100);
    EXPECT_NE(move_file("C:\\EVENT.SYS", "C:\\OTHER.BAT"), 0);
    EXPECT_TRUE(std::filesystem::exists(host("EVENT.SYS")));  // nothing lost
    EXPECT_FALSE(std::filesystem::exists(host("OTHER.BAT")));

    host_files_clear_faults();
    EXPECT_NE(move_file("C:\\NONE.SYS", "C:\\NONE.BAT"), 0);
    write_host_file(host("EMPTY.SYS"), "");
    EXPECT_EQ(move_file("C:\\EMPTY.SYS", "C:\\EMPTY.BAT"), 0);
}

class file_security_test : public support_fixture {
protected:
    void SetUp() override {
        support_fixture::SetUp();
        start_remote_call();
        write_host_file(host("FSEC.LST"),
                        "C:\\PCB\\GEN\\,SECRET.*,50,\r\n"
                        "C:\\PCB\\GEN,LOCKED.TXT,0,Opensesame\r\n"
                        ",FREE.TXT,0,FREE\r\n"
                        ",*.*,20,\r\n");
        write_host_file(host("OPEN.LST"), "C:\\PCB\\GEN,*.*,0,NOTIME\r\n,*.*,99,\r\n");
    }
};

TEST_F(file_security_test, first_matching_entry_decides_the_level) {
    struct row {
        const char* file;
        int level;
        bool allowed;
        const char* refusal;
    };
    const row rows[] = {
        {"C:\\PCB\\GEN\\SECRET.TXT", 10, false, "Insufficient Download Security for (SECRET.*)"},
        {"C:\\PCB\\GEN\\SECRET.TXT", 50, true, nullptr},
        {"C:\\PCB\\OTHER\\SECRET.TXT", 10, false, "Insufficient Download Security for (SECRET.TXT)"},
        {"C:\\PCB\\OTHER\\SECRET.TXT", 20, true, nullptr},
        {"C:\\ANY\\FREE.TXT", 0, true, nullptr},  // FREE asks for nothing
    };
    int n = 0;
    for (const row& r : rows) {
        screen.clear();
        caller.security_level = int16_t(r.level);
        caller_types("\r");  // for the pause after a refusal
        EXPECT_EQ(check_file_access(r.file, "C:\\FSEC.LST"), r.allowed) << "case " << n;
        if (r.refusal) {
            EXPECT_NE(screen.find(r.refusal), std::string::npos) << n << ": " << screen;
        }
        EXPECT_EQ(screen.find("Enter password"), std::string::npos) << n;
        fake_line.to_door.clear();
        n++;
    }
    caller.security_level = 0;
    EXPECT_TRUE(check_file_access("C:\\PCB\\GEN\\ANY.TXT", "C:\\OPEN.LST"));  // NOTIME: none
    EXPECT_EQ(readbas_buffer, nullptr);  // the list is closed again
}

TEST_F(file_security_test, password_is_asked_with_echo_off_and_compared_in_upper_case) {
    caller_types("opensesame\r");
    EXPECT_TRUE(check_file_access("C:\\PCB\\GEN\\LOCKED.TXT", "C:\\FSEC.LST"));
    EXPECT_NE(sent().find("Enter password for (LOCKED.TXT) access: "), std::string::npos) << sent();
    EXPECT_EQ(sent().find("opensesame"), std::string::npos);  // not echoed

    fake_line.from_door.clear();
    screen.clear();
    caller_types("wrong\r\r");
    EXPECT_FALSE(check_file_access("C:\\PCB\\GEN\\LOCKED.TXT", "C:\\FSEC.LST"));
    EXPECT_NE(screen.find("Incorrect password (*****) for (LOCKED.TXT)"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("wrong"), std::string::npos);

    screen.clear();
    caller_types("\r");
    EXPECT_FALSE(check_file_access("C:\\PCB\\GEN\\LOCKED.TXT", "C:\\FSEC.LST"));
    EXPECT_EQ(screen.find("Incorrect password"), std::string::npos);  // Enter alone: no message
}

TEST_F(file_security_test, missing_list_is_fatal_701) {
    try {
        check_file_access("C:\\X.TXT", "C:\\NOLIST.LST");
        FAIL();
    } catch (const exit_called& e) {
        EXPECT_EQ(e.code, 99);
    }
    std::string log = read_host_file(host("$door.err"));
    EXPECT_NE(log.find(" Error: [701] Can't open: C:\\NOLIST.LST\r\n"), std::string::npos) << log;
}

}  // namespace
