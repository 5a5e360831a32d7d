// copy_file and move_file: whole copies, a full disk, no memory, a failed rename.
#include <gtest/gtest.h>

#include "lintel/support/fatal_error.h"
#include "lintel/support/file_copy.h"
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

}  // namespace
