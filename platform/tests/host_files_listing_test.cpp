// Exclusive creation (for busy flags and secret keys) and listing a directory's files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/host_files.h"

namespace {

namespace fs = std::filesystem;

struct scratch {
    fs::path root = fs::temp_directory_path() /
                    ("rz_listing_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    scratch() {
        reset_host_files();
        fs::remove_all(root);
        fs::create_directories(root);
    }
    ~scratch() {
        reset_host_files();
        fs::remove_all(root);
    }
};

TEST(host_files_listing, a_new_file_is_made_once_and_a_secret_for_its_owner_only) {
    scratch s;
    std::string flag = (s.root / "0001000a.bsy").string(), key = (s.root / "league.key").string();
    int16_t handle = -1;
    ASSERT_EQ(host_file_create_new(flag, false, &handle), dos_ok);
    EXPECT_EQ(host_file_close(handle), dos_ok);
    EXPECT_EQ(host_file_create_new(flag, false, &handle), dos_file_exists);
    EXPECT_EQ(handle, -1);
    EXPECT_EQ(host_file_create_new((s.root / "no" / "dir").string(), false, &handle), dos_path_not_found);

    ASSERT_EQ(host_file_create_new(key, true, &handle), dos_ok);
    int32_t done = 0;
    EXPECT_EQ(host_file_write(handle, "secret", 6, &done), dos_ok);
    EXPECT_EQ(host_file_close(handle), dos_ok);
    struct stat st;
    ASSERT_EQ(::stat(key.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    host_files_fail(host_call_create, 1, dos_access_denied, false);
    EXPECT_EQ(host_file_create_new((s.root / "other").string(), false, &handle), dos_access_denied);
}

TEST(host_files_listing, files_of_a_directory_sorted_without_subdirectories) {
    scratch s;
    for (const char* name : {"b.rzl", "A.PKT", "c"}) std::ofstream(s.root / name) << "x";
    fs::create_directories(s.root / "sub.rzl");
    std::vector<std::string> names;
    ASSERT_EQ(host_list_files(s.root.string(), &names), dos_ok);
    EXPECT_EQ(names, (std::vector<std::string>{"A.PKT", "b.rzl", "c"}));
    EXPECT_EQ(host_list_files((s.root / "missing").string(), &names), dos_path_not_found);
    EXPECT_TRUE(names.empty());
}

}  // namespace
