// The file security list: the first matching entry's level, the password asked with echo
// off, and a missing list's fatal error.
#include <gtest/gtest.h>

#include "lintel/support/tests/support_test_setup.h"
#include "lintel/terminal/file_security.h"

using namespace support_test;

namespace {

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
