// The game tests' scripted caller: the one kit test world with the game's records, a wait
// that stops a script which runs dry, and a fresh temporary directory as the door's current
// directory (rz.usr, rhymaze.dat, bulletins, newclue.txt, comment.dat live there).
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "game/configuration.h"
#include "game/game_play.h"
#include "game/player_file.h"
#include "game/question_file.h"
#include "game/run_state.h"
#include "game/winners_bulletin.h"
#include "lintel/console/status_line.h"
#include "lintel/control/kit_reset.h"
#include "lintel/serial/com_driver.h"
#include "lintel/support/byte_fields.h"
#include "lintel/support/caller_record.h"
#include "lintel/support/dos_file.h"
#include "lintel/support/give_up_time.h"
#include "lintel/support/heap_text.h"
#include "lintel/support/pcboard_layout.h"
#include "lintel/terminal/colors.h"
#include "lintel/terminal/input_file.h"
#include "lintel/terminal/line_input.h"
#include "lintel/terminal/local_console.h"
#include "lintel/terminal/macros.h"
#include "lintel/terminal/output.h"
#include "lintel/terminal/time_limits.h"
#include "platform/host_clock.h"
#include "platform/host_console.h"
#include "platform/host_files.h"
#include "platform/host_line.h"
#include "platform/host_process.h"
#include "platform/host_stdio.h"
#include "platform/host_wait.h"
#include "tests/support/kit_fixture.h"
#include "tests/support/question_records.h"

namespace game_test {

using namespace kit_test;

// What happens when the door waits for a key the script does not hold: in-process tests
// must never get there (the test binary stops with a message); the tests of an ended call
// run in a child process and let the caller hang up there.
enum class script_end { fail, hang_up };
inline script_end when_script_ends = script_end::fail;
inline int idle_waits = 0;

inline bool scripted_wait(int timeout_ms) {
    if (fake_line.to_door.empty()) {
        if (when_script_ends == script_end::hang_up) {
            fake_line.carrier = false;
        } else if (++idle_waits > 2000) {
            std::fprintf(stderr, "the door waits for input the script does not hold\n");
            std::abort();
        }
    } else {
        idle_waits = 0;
    }
    host_clock_advance(timeout_ms > 0 ? timeout_ms : 1);
    return false;
}

inline void no_exit_expected(int code) {
    std::fprintf(stderr, "the door closed (exit code %d) in an in-process test\n", code);
    std::abort();
}

// The day of test_day_at(14, 5) as date_text gives it.
constexpr std::string_view test_date = "12-22-26";

inline void (*real_exit)(int) = nullptr;
inline std::filesystem::path original_dir;
inline std::filesystem::path work_dir;

inline void enter_fresh_directory() {
    if (original_dir.empty()) original_dir = std::filesystem::current_path();
    static int serial = 0;
    work_dir = std::filesystem::temp_directory_path() /
               ("rzgame-" + std::to_string(getpid()) + "-" + std::to_string(++serial));
    std::filesystem::remove_all(work_dir);
    std::filesystem::create_directories(work_dir);
    std::filesystem::current_path(work_dir);
}

inline void leave_directory() {
    if (!original_dir.empty()) std::filesystem::current_path(original_dir);
    if (!work_dir.empty()) std::filesystem::remove_all(work_dir);
}

inline std::string file_bytes(const std::string& name) {
    std::ifstream in(work_dir / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
inline bool file_exists(const std::string& name) { return std::filesystem::exists(work_dir / name); }
inline void write_file(const std::string& name, std::string_view bytes) {
    std::ofstream out(work_dir / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// A player record image built field by field, independent of the code under test.
inline std::string player_image(std::string_view name, int32_t runs, std::string_view date,
                                int16_t plays, int32_t points, int32_t question) {
    uint8_t image[player_record_size] = {};
    image[0] = uint8_t(name.size());
    std::memcpy(image + 1, name.data(), name.size());
    put_u32(image, 25, uint32_t(runs));
    image[33] = uint8_t(date.size());
    std::memcpy(image + 34, date.data(), date.size());
    put_u16(image, 42, uint16_t(plays));
    put_u32(image, 44, uint32_t(points));
    put_u32(image, 48, uint32_t(question));
    return std::string(reinterpret_cast<char*>(image), player_record_size);
}

// The question of the next game, as draw_question leaves it.
inline void set_question(std::string_view clue, std::string_view word1, std::string_view word2) {
    question_record.clue = clue;
    question_record.word1 = word1;
    question_record.word2 = word2;
    blanks[0] = make_blanks(question_record.word1);
    blanks[1] = make_blanks(question_record.word2);
}

// A remote caller JOHN SMITH with ANSI graphics on (as run_door leaves it), plenty of time,
// page length 0, in a fresh directory; RZ.CNF values as the sysop's defaults.
inline void start_game_call() {
    enter_fresh_directory();
    start_world(test_day_at(14, 5));
    real_exit = host_process.exit;
    host_process.exit = no_exit_expected;
    host_wait.wait_for_input = scripted_wait;
    when_script_ends = script_end::fail;
    idle_waits = 0;

    reset_run_state();
    reset_player_file();
    reset_game_play();
    reset_question_state();
    reset_winners_bulletin();
    reset_game_settings();
    game_settings.bbs_name = "Maplecrest Works";
    game_settings.bulletin_path = "blt99";
    game_settings.chances_per_game = 5;
    game_settings.games_per_run = 3;
    game_settings.games_per_day = 3;
    game_settings.comment_option = true;

    start_remote_caller(14 * 60, 1000);
    caller.graphics = true;
    caller.user_name = "JOHN SMITH";
    caller.first_name = "JOHN";
    put_u16(caller.pcboard_sys, sys_user_record_number, 1);
}

// The PCBoard files close_door writes back, so that a child process closing the door ends
// with exit code 0: USERS with the caller's record 1, PCBOARD.SYS beside it.
inline void prepare_close_down() {
    write_file("USERS", std::string(2 * user_record_size, '\0'));
    savestr(caller.system_settings.users_path, "USERS");
    caller.pcboard_sys_path = "PCBOARD.SYS";
    caller.pcboard_sys_count = pcboard_sys_size;
    host_process.exit = real_exit;
}

// The centred line as the caller receives it: colour sequence, leading blanks, text, CR LF.
inline std::string centred(std::string_view colour, std::string_view text) {
    cstr<255> line(text);
    line.cut(79);
    return std::string(colour) + std::string(size_t((79 - line.size()) / 2), ' ') +
           std::string(line.view()) + "\r\n";
}

inline std::string colour(int index) { return std::string(ansi_color(index).view()); }

}  // namespace game_test
