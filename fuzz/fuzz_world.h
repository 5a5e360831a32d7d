// The world of one fuzz input: every global record reset, the in-memory line, screen and
// keyboard, a fake clock that waits and sleeps only move, a scratch directory as drive C:
// and the current directory, and an exit that unwinds back to the fuzz target.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>
#include <unistd.h>

#include "game/configuration.h"
#include "game/game_play.h"
#include "game/player_file.h"
#include "game/question_file.h"
#include "game/run_state.h"
#include "game/winners_bulletin.h"
#include "lintel/console/status_line.h"
#include "lintel/console/sysop_keys.h"
#include "lintel/control/kit_reset.h"
#include "lintel/serial/com_driver.h"
#include "lintel/support/byte_fields.h"
#include "lintel/support/caller_record.h"
#include "lintel/support/dos_file.h"
#include "lintel/support/fatal_error.h"
#include "lintel/support/give_up_time.h"
#include "lintel/support/pcboard_layout.h"
#include "lintel/support/readbas.h"
#include "lintel/terminal/colors.h"
#include "lintel/terminal/debug_log.h"
#include "lintel/terminal/input_file.h"
#include "lintel/terminal/line_input.h"
#include "lintel/terminal/local_console.h"
#include "lintel/terminal/macros.h"
#include "lintel/terminal/node_status.h"
#include "lintel/terminal/output.h"
#include "lintel/terminal/time_limits.h"
#include "platform/fakes/fake_clock.h"
#include "platform/fakes/fake_door_stdio.h"
#include "platform/fakes/fake_line.h"
#include "platform/host_clock.h"
#include "platform/host_console.h"
#include "platform/host_env.h"
#include "platform/host_files.h"
#include "platform/host_line.h"
#include "platform/host_printer.h"
#include "platform/host_process.h"
#include "platform/host_stdio.h"
#include "platform/host_wait.h"
#include "tests/support/pcboard_sys_offsets.h"

namespace fuzz_world {

// What the replaced exit throws: the door's roads that never return come back here.
struct door_exited {
    int code;
};
inline void unwinding_exit(int code) { throw door_exited{code}; }

// A caller who has sent everything hangs up, so that no wait for a key lasts for ever.
inline bool wait_moves_clock(int timeout_ms) {
    if (fake_line.to_door.empty() && !host_console_key_ready()) fake_line.carrier = false;
    host_clock_advance(timeout_ms > 0 ? timeout_ms : 1);
    return false;
}

inline uint8_t printer_takes_all(int, uint8_t) { return printer_status_selected | printer_status_not_busy; }

inline std::filesystem::path& scratch() {
    static std::filesystem::path path;
    return path;
}

inline void remove_scratch() {
    std::error_code ignored;
    if (!scratch().empty()) std::filesystem::remove_all(scratch(), ignored);
}

// Fuzzed paths (PCBOARD.DAT names files, so do display requests) must never reach a host
// file outside the scratch directory: every call that writes, creates or removes is refused
// there with "access denied".
inline host_file_ops real_files;

inline bool inside_scratch(std::string_view dos_path) {
    std::string host;
    if (host_resolve_path(dos_path, &host) != dos_ok) return true;  // the real call fails too
    std::error_code error;
    std::filesystem::path full = std::filesystem::weakly_canonical(std::filesystem::absolute(host, error), error);
    if (error) return false;
    std::string text = full.string(), root = scratch().string();
    return text == root || text.rfind(root + "/", 0) == 0;
}

inline int guarded_open(std::string_view path, int mode, int16_t* handle) {
    if (mode != host_open_read && !inside_scratch(path)) return dos_access_denied;
    return real_files.open(path, mode, handle);
}
inline int guarded_create(std::string_view path, int16_t* handle) {
    return inside_scratch(path) ? real_files.create(path, handle) : dos_access_denied;
}
inline int guarded_remove(std::string_view path) {
    return inside_scratch(path) ? real_files.remove(path) : dos_access_denied;
}
inline int guarded_rename(std::string_view from, std::string_view to) {
    return inside_scratch(from) && inside_scratch(to) ? real_files.rename(from, to) : dos_access_denied;
}
inline int guarded_replace(std::string_view from, std::string_view to) {
    return inside_scratch(from) && inside_scratch(to) ? real_files.replace(from, to) : dos_access_denied;
}

// Once per process: a fresh scratch directory, made the current one and drive C:.
inline void start_process() {
    if (!scratch().empty()) return;
    std::filesystem::path base = std::filesystem::temp_directory_path();
    scratch() = std::filesystem::weakly_canonical(base / ("rzfuzz-" + std::to_string(getpid())));
    std::filesystem::remove_all(scratch());
    std::filesystem::create_directories(scratch());
    std::filesystem::current_path(scratch());
    std::atexit(remove_scratch);
}

// Before each input: the scratch directory emptied and every record as at program start.
inline void start_input() {
    start_process();
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(scratch(), ignored))
        std::filesystem::remove_all(entry.path(), ignored);

    reset_kit_records();
    reset_run_state();
    reset_player_file();
    reset_game_play();
    reset_question_state();
    reset_winners_bulletin();
    reset_game_settings();

    host_process.exit = unwinding_exit;
    host_env_override("LINTEL_DRIVE_C", scratch().c_str());
    host_env_override("LNTDEBUG", nullptr);
    host_env_override("CAPFILE", nullptr);
    host_env_override("RETRY_COUNT", "1");
    host_env_override("COMSPEC", "C:\\COMMAND.COM");
    host_env_set_max_free_block(-1);
    init_retry_count();
    real_files = host_files;
    host_files.open = guarded_open;
    host_files.create = guarded_create;
    host_files.remove = guarded_remove;
    host_files.rename = guarded_rename;
    host_files.replace = guarded_replace;

    host_line_use_fake();
    host_door_stdio_use_fake();  // fatal roads neither write to stderr nor wait on a terminal
    host_date_time start;
    start.year = 2026;
    start.month = 12;
    start.day = 22;
    start.day_of_week = 2;
    start.hour = 10;
    host_clock_use_fake(start);
    host_wait.wait_for_input = wait_moves_clock;
    host_printer.print_char = printer_takes_all;
}

// A remote caller JOHN SMITH on the in-memory line (BIOS method), logged on at 10:00 with
// plenty of time, the local display on.
inline void start_remote_call() {
    caller.local_login = false;
    caller.com_port = 1;
    caller.bios_method = true;
    caller.graphics = true;
    caller.security_level = 10;
    caller.user_name = "JOHN SMITH";
    caller.pcboard_sys[0] = '-';
    caller.pcboard_sys[1] = '1';
    put_u16(caller.pcboard_sys, test_sys::logon_minute, 600);
    put_u16(caller.pcboard_sys, test_sys::time_allowed, 1000);
    com_open();
    line_counter = 1;
}

inline void write_file(const std::string& name, std::string_view bytes) {
    std::ofstream out(scratch() / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// Runs one step of the door; a road that ends the door comes back as its exit code.
template <typename Step>
int run(Step step) {
    try {
        step();
    } catch (const door_exited& e) {
        return e.code;
    }
    return -1;
}

}  // namespace fuzz_world

// libFuzzer hands the arguments here before reading them. The kit works in the scratch
// directory, so corpus directories and the artifact prefix given relative to where the
// fuzzer was started are made absolute (artifacts land there by default, not in scratch).
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static std::vector<std::string> words;
    static std::vector<char*> pointers;
    std::filesystem::path start = std::filesystem::current_path();
    bool prefix_given = false;
    for (int i = 0; i < *argc; i++) {
        std::string word = (*argv)[i];
        const std::string prefix_flag = "-artifact_prefix=";
        if (word.rfind(prefix_flag, 0) == 0) {
            prefix_given = true;
            std::string value = word.substr(prefix_flag.size());
            if (!value.empty() && value[0] != '/') word = prefix_flag + (start / value).string();
        } else if (i > 0 && !word.empty() && word[0] != '-' && word[0] != '/') {
            word = (start / word).string();
        }
        words.push_back(word);
    }
    if (!prefix_given) words.push_back("-artifact_prefix=" + start.string() + "/");
    for (std::string& w : words) pointers.push_back(w.data());
    pointers.push_back(nullptr);
    *argc = int(words.size());
    *argv = pointers.data();
    fuzz_world::start_process();
    return 0;
}
