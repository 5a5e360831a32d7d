// The start-up and close-down tests' world: the one kit test world with drive C: on a
// PCBoard fixture directory and the environment a door finds there.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "lintel/console/status_line.h"
#include "lintel/control/kit_startup.h"
#include "lintel/control/tests/pcboard_fixture.h"
#include "lintel/support/dos_file.h"
#include "lintel/support/give_up_time.h"
#include "lintel/support/readbas.h"
#include "lintel/terminal/debug_log.h"
#include "lintel/terminal/macros.h"
#include "lintel/terminal/time_limits.h"
#include "platform/host_env.h"
#include "platform/host_files.h"
#include "platform/host_printer.h"
#include "platform/host_process.h"
#include "tests/support/kit_fixture.h"

namespace control_test {

using namespace kit_test;

// Everything back to program start; drive C: is the fixture's root, the current
// directory its WORK folder (where $door.err lands).
inline void reset_kit(const pcboard_fixture::system_directory& dir, const host_date_time& now) {
    start_world(now);
    host_env_override("LINTEL_DRIVE_C", dir.root.c_str());
    host_env_override("LNTDEBUG", nullptr);
    host_env_override("CAPFILE", nullptr);
    host_env_override("COMSPEC", "C:\\COMMAND.COM");
    host_env_override("RETRY_COUNT", "1");
    std::filesystem::current_path(dir.work);
    init_retry_count();
}

// The command line as PCBoard would give it, kept alive for the kit.
struct command_line_args {
    std::vector<std::string> words;
    std::vector<char*> pointers;
    explicit command_line_args(std::vector<std::string> params) : words(std::move(params)) {
        words.insert(words.begin(), "rzdoor");
        for (std::string& w : words) pointers.push_back(w.data());
        pointers.push_back(nullptr);
    }
    int argc() const { return int(words.size()); }
    char** argv() { return pointers.data(); }
};

// kit_init on the command line, as the program start does it.
inline void start_kit(command_line_args& args) {
    set_command_line(args.argc(), args.argv());
    kit_init();
    output_init();
}

}  // namespace control_test
