// The path resolver (drive letters, both separators, case-insensitive lookup), DOS handles
// on host files, host errors as DOS codes, and the fault seam.
#include <gtest/gtest.h>

#include <cerrno>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/host_clock.h"
#include "platform/fakes/fake_clock.h"
#include "platform/host_env.h"
#include "platform/host_files.h"

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void spit(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

class host_files_test : public ::testing::Test {
protected:
    fs::path root;
    fs::path previous;
    void SetUp() override {
        previous = fs::current_path();
        root = fs::temp_directory_path() /
               ("rz_host_files_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(root);
        fs::create_directories(root / "srv" / "bbs" / "pcb");
        fs::create_directories(root / "work");
        spit(root / "srv" / "bbs" / "pcb" / "users", "USERS");
        spit(root / "work" / "newclue.txt", "clue");
        fs::current_path(root / "work");
        reset_host_env();
        host_env_override("LINTEL_DRIVE_C", (root / "srv" / "bbs").c_str());
        host_env_override("LINTEL_DRIVE_D", nullptr);
        reset_host_files();
        host_clock_use_fake(host_date_time{});
    }
    void TearDown() override {
        reset_host_files();
        reset_host_env();
        reset_host_clock();
        fs::current_path(previous);
        fs::remove_all(root);
    }
};

TEST_F(host_files_test, resolves_drives_separators_and_case) {
    const std::string bbs = (root / "srv" / "bbs").string();
    const std::string upper_root = (root / "SRV" / "BBS").string();
    struct row {
        std::string dos;
        int error;
        std::string host;
    };
    const row rows[] = {
        {"C:\\PCB\\USERS", 0, bbs + "/pcb/users"},
        {"c:/pcb/users", 0, bbs + "/pcb/users"},
        {"C:\\Pcb/Users", 0, bbs + "/pcb/users"},
        {"C:PCB\\USERS", 0, bbs + "/pcb/users"},
        {upper_root + "\\PCB\\USERS", 0, bbs + "/pcb/users"},  // absolute host path, upper-cased
        {"NEWCLUE.TXT", 0, "./newclue.txt"},
        {"C:\\PCB\\NewFile.Dat", 0, bbs + "/pcb/NewFile.Dat"},  // a new name as written
        {"C:\\NOSUCH\\FILE", dos_path_not_found, ""},
        {"C:\\PCB\\USERS\\X", dos_path_not_found, ""},  // a file is no directory
        {"D:\\ANY", dos_path_not_found, ""},            // drive without mapping
    };
    int n = 0;
    for (const row& r : rows) {
        std::string host;
        EXPECT_EQ(host_resolve_path(r.dos, &host), r.error) << "case " << n << " " << r.dos;
        if (r.error == 0) {
            EXPECT_EQ(host, r.host) << "case " << n;
        }
        n++;
    }
}

TEST_F(host_files_test, exact_name_wins_over_a_case_variant) {
    spit(root / "srv" / "bbs" / "pcb" / "USERS", "upper");
    std::string host;
    ASSERT_EQ(host_resolve_path("C:\\PCB\\USERS", &host), 0);
    EXPECT_EQ(slurp(host), "upper");
    ASSERT_EQ(host_resolve_path("C:\\PCB\\users", &host), 0);
    EXPECT_EQ(slurp(host), "USERS");
}

TEST_F(host_files_test, handles_open_read_write_seek_and_close) {
    int16_t h = -1;
    ASSERT_EQ(host_file_open("C:\\PCB\\USERS", host_open_read, &h), 0);
    EXPECT_GE(h, host_first_handle);
    char buffer[16] = {};
    int32_t done = 0;
    EXPECT_EQ(host_file_read(h, buffer, 3, &done), 0);
    EXPECT_EQ(std::string(buffer, size_t(done)), "USE");
    uint32_t position = 0;
    EXPECT_EQ(host_file_seek(h, -2, host_seek_end, &position), 0);
    EXPECT_EQ(position, 3u);
    EXPECT_EQ(host_file_read(h, buffer, 16, &done), 0);
    EXPECT_EQ(done, 2);
    EXPECT_EQ(host_file_read(h, buffer, 16, &done), 0);  // beyond the end: nothing
    EXPECT_EQ(done, 0);
    EXPECT_NE(host_file_write(h, "x", 1, &done), 0);     // opened for reading only
    uint32_t size = 0;
    EXPECT_EQ(host_file_size(h, &size), 0);
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(host_file_close(h), 0);
    EXPECT_EQ(host_file_close(h), dos_invalid_handle);
    EXPECT_EQ(host_file_read(h, buffer, 1, &done), dos_invalid_handle);

    ASSERT_EQ(host_file_create("C:\\PCB\\USERS", &h), 0);  // cut to 0
    EXPECT_EQ(host_file_write(h, "ab", 2, &done), 0);
    EXPECT_EQ(host_file_seek(h, 10, host_seek_start, &position), 0);
    EXPECT_EQ(host_file_write(h, "z", 1, &done), 0);  // writing beyond the end extends the file
    host_file_close(h);
    EXPECT_EQ(slurp(root / "srv" / "bbs" / "pcb" / "users"), std::string("ab") + std::string(8, '\0') + "z");
}

TEST_F(host_files_test, host_errors_become_dos_codes) {
    int16_t h = -1;
    EXPECT_EQ(host_file_open("C:\\PCB\\MISSING", host_open_read, &h), dos_file_not_found);
    EXPECT_EQ(h, -1);
    EXPECT_EQ(host_file_open("C:\\NODIR\\MISSING", host_open_read, &h), dos_path_not_found);
    EXPECT_EQ(host_file_open("C:\\PCB", host_open_read, &h), dos_access_denied);  // a directory
    EXPECT_EQ(host_file_create("C:\\NODIR\\NEW", &h), dos_path_not_found);
    EXPECT_EQ(host_file_delete("C:\\PCB\\MISSING"), dos_file_not_found);
    EXPECT_EQ(host_file_open("C:\\PCB\\USERS", 7, &h), dos_invalid_access);
    bool found = true;
    EXPECT_EQ(host_file_exists("D:\\X", &found), dos_path_not_found);
    EXPECT_FALSE(found);
}

TEST_F(host_files_test, delete_rename_exists_and_current_directory) {
    bool found = false;
    EXPECT_EQ(host_file_exists("C:\\PCB", &found), 0);
    EXPECT_TRUE(found);  // a directory counts
    EXPECT_EQ(host_file_rename("NEWCLUE.TXT", "C:\\PCB\\Moved.Txt"), 0);
    EXPECT_EQ(slurp(root / "srv" / "bbs" / "pcb" / "Moved.Txt"), "clue");
    EXPECT_EQ(host_file_rename("C:\\PCB\\MOVED.TXT", "C:\\PCB\\USERS"), dos_access_denied);
    EXPECT_EQ(host_file_replace("C:\\PCB\\MOVED.TXT", "C:\\PCB\\USERS"), 0);  // replaces in one step
    EXPECT_EQ(slurp(root / "srv" / "bbs" / "pcb" / "users"), "clue");
    EXPECT_EQ(host_file_replace("C:\\PCB\\USERS", "C:\\PCB\\Moved.Txt"), 0);  // or simply renames
    EXPECT_EQ(host_file_delete("c:\\pcb\\moved.txt"), 0);
    EXPECT_EQ(host_file_exists("C:\\PCB\\MOVED.TXT", &found), 0);
    EXPECT_FALSE(found);
    std::string cwd;
    EXPECT_EQ(host_current_directory(&cwd), 0);
    EXPECT_EQ(fs::path(cwd), fs::current_path());
}

TEST_F(host_files_test, seam_fails_the_nth_call_once_or_for_good) {
    int16_t h = -1;
    host_files_fail(host_call_open, 2, dos_access_denied, false);
    EXPECT_EQ(host_file_open("C:\\PCB\\USERS", host_open_read, &h), 0);
    host_file_close(h);
    EXPECT_EQ(host_file_open("C:\\PCB\\USERS", host_open_read, &h), dos_access_denied);
    EXPECT_EQ(host_file_open("C:\\PCB\\USERS", host_open_read, &h), 0);
    host_file_close(h);

    host_files_fail(host_call_open, 1, dos_sharing_violation, true);
    for (int i = 0; i < 3; i++) EXPECT_EQ(host_file_open("C:\\PCB\\USERS", host_open_read, &h), dos_sharing_violation);
    EXPECT_EQ(host_files_calls(host_call_open), 6);
    host_files_clear_faults();
    EXPECT_EQ(host_file_open("C:\\PCB\\USERS", host_open_read_write, &h), 0);

    // A full disk: the write is short, without an error.
    host_files_limit_writes(2);
    int32_t done = 0;
    EXPECT_EQ(host_file_write(h, "abcd", 4, &done), 0);
    EXPECT_EQ(done, 2);
    EXPECT_EQ(host_file_write(h, "abcd", 4, &done), 0);
    EXPECT_EQ(done, 0);
    host_file_close(h);
}

// A stat() or readdir() that fails during a lookup is an error of the operation, never a
// missing file: on a 32-bit host without large-file support readdir() fails with EOVERFLOW
// on 64-bit inode numbers, which once made every case-insensitive lookup "path not found".
TEST_F(host_files_test, lookup_failures_are_errors_not_missing_files) {
    struct row {
        host_system_call call;
        int nth;
        int host_errno;
        std::string dos_path;
        int expected;
    };
    const row rows[] = {
        {host_sys_readdir, 1, EOVERFLOW, "C:\\PCB\\USERS", dos_general_failure},  // "PCB" needs the listing
        {host_sys_readdir, 1, EIO, "C:\\pcb\\Users", dos_general_failure},
        {host_sys_readdir, 1, EACCES, "C:\\pcb\\users", dos_ok},  // exact names: no listing read
        {host_sys_stat, 1, EOVERFLOW, "C:\\pcb\\users", dos_general_failure},
        {host_sys_stat, 3, EACCES, "C:\\pcb\\users", dos_access_denied},
        {host_sys_stat, 1, ENOENT, "C:\\pcb\\users", dos_path_not_found},  // really missing
    };
    int n = 0;
    for (const row& r : rows) {
        host_files_fail_system_call(r.call, r.nth, r.host_errno);
        int16_t h = -1;
        int rc = host_file_open(r.dos_path, host_open_read, &h);
        host_files_clear_faults();
        EXPECT_EQ(rc, r.expected) << "case " << n << " " << r.dos_path;
        if (h >= 0) host_file_close(h);
        n++;
    }
    // A new file's name is looked for case-insensitively too: a failed listing must not
    // let it be created beside an entry it could not see.
    int16_t h = -1;
    host_files_fail_system_call(host_sys_readdir, 1, EOVERFLOW);
    EXPECT_EQ(host_file_create("C:\\pcb\\NEWFILE", &h), dos_general_failure);
    EXPECT_FALSE(fs::exists(root / "srv" / "bbs" / "pcb" / "NEWFILE"));
    bool found = true;
    host_files_fail_system_call(host_sys_stat, 1, EOVERFLOW);
    EXPECT_EQ(host_file_exists("NEWCLUE.TXT", &found), dos_general_failure);
    EXPECT_FALSE(found);
    EXPECT_EQ(host_file_exists("NEWCLUE.TXT", &found), 0);
    EXPECT_TRUE(found);
}

TEST_F(host_files_test, lock_waits_its_bound_then_reports_a_lock_violation) {
    int16_t a = -1, b = -1;
    ASSERT_EQ(host_file_open("C:\\PCB\\USERS", host_open_read_write, &a), 0);
    ASSERT_EQ(host_file_open("C:\\PCB\\USERS", host_open_read_write, &b), 0);
    EXPECT_EQ(host_file_lock(a), 0);
    EXPECT_EQ(host_file_lock(b), dos_lock_violation);
    EXPECT_GE(host_clock_slept_ms(), host_lock_wait_ms);
    EXPECT_EQ(host_file_unlock(a), 0);
    EXPECT_EQ(host_file_lock(b), 0);
    host_file_close(a);
    host_file_close(b);
}

}  // namespace
