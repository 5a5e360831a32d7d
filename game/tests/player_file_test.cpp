// rz.usr byte for byte in a temporary directory: first run, local run, the daily limit, names
// that differ in case or are too long, saves, and many processes adding callers at once.
#include "game/player_file.h"

#include <sys/wait.h>

#include <map>

#include "game/tests/game_test_support.h"

using namespace game_test;

namespace {

struct PlayerFile : ::testing::Test {
    void SetUp() override { start_game_call(); }
    void TearDown() override { leave_directory(); }
};

TEST_F(PlayerFile, FirstRunEverCreatesSysopThenTheCaller) {
    find_player();
    EXPECT_EQ(player_number, 1);
    EXPECT_EQ(file_bytes("rz.usr"), player_image("SYSOP", 0, "", 0, 0, 0) +
                                        player_image("JOHN SMITH", 0, test_date, 0, 0, 0));
    EXPECT_FALSE(file_exists("rz.lck"));  // the creation lock file is gone again
    EXPECT_FALSE(daily_limit_exceeded());
    run_state.run_points = 500;
    save_player();
    EXPECT_EQ(file_bytes("rz.usr"), player_image("SYSOP", 0, "", 0, 0, 0) +
                                        player_image("JOHN SMITH", 1, test_date, 1, 500, 0));
}

TEST_F(PlayerFile, LocalRunIsSysopInRecordZero) {
    caller.user_name = "";
    find_player();
    EXPECT_EQ(std::string(caller.user_name.view()), "SYSOP");
    EXPECT_EQ(player_number, 0);
    EXPECT_EQ(file_bytes("rz.usr"), player_image("SYSOP", 0, "", 0, 0, 0));
}

TEST_F(PlayerFile, EmptyExistingFileGetsTheCallerAsRecordZero) {
    write_file("rz.usr", "");
    find_player();
    EXPECT_EQ(player_number, 0);
    EXPECT_EQ(file_bytes("rz.usr"), player_image("JOHN SMITH", 0, test_date, 0, 0, 0));
}

TEST_F(PlayerFile, DailyLimitCountsPerDay) {
    struct limit_case {
        std::string stored_date;
        int16_t stored_plays;
        bool refused;
        int16_t plays_after;
    } cases[] = {
        {std::string(test_date), 2, false, 3},
        {std::string(test_date), 3, true, 4},  // the fourth run of the day
        {"12-21-26", 3, false, 1},             // a new day starts again at 1
        {"12-21-26", 40, false, 1},
    };
    for (size_t i = 0; i < std::size(cases); i++) {
        SCOPED_TRACE(i);
        std::string stored = player_image("SYSOP", 0, "", 0, 0, 0) +
                             player_image("JOHN SMITH", 9, cases[i].stored_date, cases[i].stored_plays, 700, 4);
        write_file("rz.usr", stored);
        reset_player_file();
        find_player();
        EXPECT_EQ(daily_limit_exceeded(), cases[i].refused);
        EXPECT_EQ(player_record.plays_today, cases[i].plays_after);
        EXPECT_EQ(file_bytes("rz.usr"), stored);  // nothing is written until save_player
    }
}

TEST_F(PlayerFile, NamesAreExactAndCutTo24) {
    write_file("rz.usr", player_image("SYSOP", 0, "", 0, 0, 0) + player_image("john smith", 2, "01-02-26", 1, 50, 3));
    find_player();
    EXPECT_EQ(player_number, 2);  // case counts: a record of its own

    std::string long_name = "ABCDEFGHIJKLMNOPQRSTUVWXY";  // 25 characters
    caller.user_name = long_name;
    find_player();
    EXPECT_EQ(player_number, 3);
    run_state.run_points = 1000;
    save_player();
    reset_player_file();
    find_player();
    EXPECT_EQ(player_number, 3);
    std::string expected = player_image("SYSOP", 0, "", 0, 0, 0) + player_image("john smith", 2, "01-02-26", 1, 50, 3) +
                           player_image("JOHN SMITH", 0, test_date, 0, 0, 0) +
                           player_image(long_name.substr(0, 24), 1, test_date, 0, 1000, 0);
    EXPECT_EQ(file_bytes("rz.usr"), expected);
}

TEST_F(PlayerFile, SavesKeepTheInMemoryCountsAndQuestion) {
    write_file("rz.usr", player_image("SYSOP", 0, "", 0, 0, 0) + player_image("JOHN SMITH", 4, "12-01-26", 2, -20, 6));
    find_player();
    daily_limit_exceeded();
    question_number = 7;
    save_question_number();
    EXPECT_EQ(file_bytes("rz.usr").substr(52), player_image("JOHN SMITH", 4, "12-01-26", 1, -20, 7));
    run_state.run_points = 500;
    save_player();
    EXPECT_EQ(file_bytes("rz.usr").substr(52), player_image("JOHN SMITH", 5, test_date, 1, 480, 7));
}

TEST_F(PlayerFile, FailedWriteEndsTheDoorThroughTheRuntimeErrorReport) {
    find_player();
    std::string before = file_bytes("rz.usr");
    host_files_fail(host_call_write, 1, dos_access_denied, false);  // the record's write fails once
    host_process.exit = real_exit;
    EXPECT_EXIT(save_player(), ::testing::ExitedWithCode(99), "");
    EXPECT_NE(file_bytes("$door.err").find(" Runtime error: 101 "), std::string::npos);
    EXPECT_EQ(file_bytes("rz.usr"), before);
}

// Positions past 32,767 records: a caller found at record 39,999 and one added as record
// 40,000 are saved in their own records, and nobody else's record changes.
TEST_F(PlayerFile, FortyThousandRecordsKeepEveryCallerInPlace) {
    std::string stored = player_image("SYSOP", 7, "01-01-26", 1, 70, 0);
    for (int i = 1; i < 40000; i++) stored += player_image("CALLER " + std::to_string(i), 1, "01-01-26", 1, i, 0);
    write_file("rz.usr", stored);
    struct caller_case {
        const char* name;
        int32_t position;
    } cases[] = {{"CALLER 39999", 39999}, {"NEW CALLER", 40000}};
    std::string expected = stored;
    for (const caller_case& c : cases) {
        SCOPED_TRACE(c.name);
        caller.user_name = c.name;
        reset_player_file();
        find_player();
        EXPECT_EQ(player_number, c.position);
        run_state.run_points = 500;
        save_player();
        std::string after = file_bytes("rz.usr");
        if (c.position == 40000) expected += player_image(c.name, 1, test_date, 0, 500, 0);
        else expected.replace(size_t(c.position) * player_record_size, player_record_size,
                              player_image(c.name, 2, test_date, 1, 39999 + 500, 0));
        ASSERT_EQ(after.size(), expected.size());
        EXPECT_TRUE(after == expected);
    }
}

// A seek that fails is an I/O error: the door ends, and no record is written elsewhere.
TEST_F(PlayerFile, FailedSeekEndsTheDoorWithoutWritingElsewhere) {
    write_file("rz.usr", player_image("SYSOP", 0, "", 0, 0, 0) + player_image("JOHN SMITH", 1, "01-01-26", 1, 9, 0));
    find_player();
    std::string before = file_bytes("rz.usr");
    host_process.exit = real_exit;
    EXPECT_EXIT(
        {
            host_files_fail(host_call_seek, 1, dos_invalid_function, true);
            save_player();
        },
        ::testing::ExitedWithCode(99), "");
    question_number = 3;
    host_files_fail(host_call_seek, 1, dos_invalid_function, true);
    save_question_number();  // unchecked, but still not written somewhere else
    host_files_clear_faults();
    EXPECT_EQ(file_bytes("rz.usr"), before);
}

TEST_F(PlayerFile, RunsWrapAsTheThirtyTwoBitField) {
    write_file("rz.usr", player_image("SYSOP", 0, "", 0, 0, 0) + player_image("JOHN SMITH", 0x7fffffff, test_date, 1, 0, 0));
    find_player();
    save_player();
    EXPECT_EQ(player_record.runs, int32_t(-2147483647 - 1));
    EXPECT_EQ(file_bytes("rz.usr").substr(52), player_image("JOHN SMITH", int32_t(0x80000000u), test_date, 1, 0, 0));
}

// A failure while rz.usr is being created still removes the creation lock file, or no later
// node could ever create rz.usr.
TEST_F(PlayerFile, FailedCreationRemovesTheCreationLock) {
    struct failure_case {
        const char* what;
        host_file_call kind;
        int nth;
    } cases[] = {{"rz.usr not created", host_call_create, 2},
                 {"SYSOP record not written", host_call_write, 1},
                 {"rz.usr not opened again", host_call_open, 3}};
    host_process.exit = real_exit;
    for (const failure_case& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove("rz.usr");
        EXPECT_EXIT(
            {
                host_files_fail(c.kind, c.nth, dos_access_denied, true);
                find_player();
            },
            ::testing::ExitedWithCode(99), "");
        EXPECT_FALSE(file_exists("rz.lck"));
    }
}

// Several nodes at once: each process adds its own callers and saves them again and again.
// Every caller must end up in exactly one record with all of its points.
// Run once on an rz.usr that holds its SYSOP record and once with no rz.usr yet, when the
// first nodes to arrive all try to create it.
static void add_and_save_at_once(bool file_exists_first) {
    constexpr int processes = 8, callers_each = 6, rounds = 4;
    if (file_exists_first) {
        caller.user_name = "";
        find_player();
    }
    reset_host_clock();

    std::vector<pid_t> children;
    for (int p = 0; p < processes; p++) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            bool ok = true;
            for (int r = 0; r < rounds; r++) {
                for (int c = 0; c < callers_each; c++) {
                    caller.user_name = ("NODE " + std::to_string(p) + " CALLER " + std::to_string(c)).c_str();
                    reset_player_file();
                    find_player();
                    run_state.run_points = 100 + c;
                    save_player();
                    ok = ok && player_record.runs == r + 1;
                }
            }
            _exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    std::string bytes = file_bytes("rz.usr");
    ASSERT_EQ(bytes.size() % player_record_size, 0u);
    std::map<std::string, int> seen;
    for (size_t at = 0; at < bytes.size(); at += player_record_size) {
        player_entry entry;
        decode_player(reinterpret_cast<const uint8_t*>(bytes.data() + at), entry);
        std::string name(entry.name.view());
        seen[name]++;
        if (name == "SYSOP") continue;
        int c = name.back() - '0';
        EXPECT_EQ(entry.points, rounds * (100 + c)) << name;
        EXPECT_EQ(entry.runs, rounds) << name;
    }
    EXPECT_EQ(seen.size(), size_t(processes * callers_each + 1));
    for (const auto& [name, count] : seen) EXPECT_EQ(count, 1) << name;
    EXPECT_EQ(seen.count("SYSOP"), 1u);
}

TEST_F(PlayerFile, ProcessesAddingAndSavingAtOnceKeepEveryCaller) { add_and_save_at_once(true); }

TEST_F(PlayerFile, ProcessesCreatingThePlayerFileAtOnceKeepEveryCaller) { add_and_save_at_once(false); }

}  // namespace
