// rzdrop: runs the door for the caller a BBS host's drop file describes, in a PCBoard system
// directory made for the call, and ends with the door's exit code.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// The command line: [--system-dir DIR] [--dat FILE] [--line OPTIONS] [--real-name]
// [--caller-log FILE] [--ask-name PROMPT] DROP_FILE CONFIG_FILE.
struct drop_options {
    std::string system_dir;  // empty: a fresh private directory, removed afterwards
    std::string dat_template;
    std::string line_options;  // every --line, joined by commas
    bool real_name = false;
    std::string caller_log;  // empty: CALLER in the door's directory (or the template's own)
    bool ask_name = false;
    std::string ask_name_prompt;
    std::string drop_file;
    std::string config_file;
};

// Exit code of rzdrop's own errors (usage, drop file, set-up); otherwise the door's code.
constexpr int drop_usage_exit = 2;
// --ask-name got no name: the caller left or stayed silent; no door was started.
constexpr int drop_no_name_exit = 3;

// Reads the arguments (without argv[0]); false when they do not make a command line.
bool parse_drop_options(const std::vector<std::string>& args, drop_options* options);

// Everything rzdrop decides before it starts the door: the door's arguments and the
// environment it adds. Made by prepare_drop_call, which also writes the system directory.
struct drop_call {
    int line_port = 0;         // the COM port of the caller's line (0: a LOCAL run)
    std::string line_setting;  // the LINTEL_COMn value the door gets
    std::string system_dir;    // host path
    bool private_dir = false;  // made by rzdrop: removed when the door has ended
    std::string program;       // the rzdoor to run
    std::vector<std::string> args;
    std::vector<std::string> env;
    std::string cwd;
};

// Reads the drop file and decides the caller's line (call->line_port, line_setting); on
// failure an error line (without "rzdrop: ").
bool read_drop_call(const drop_options& options, drop_call* call, std::string* error);
// Then makes and fills the system directory and the door's command; on failure an error
// line and nothing left behind.
bool make_drop_call(const drop_options& options, drop_call* call, std::string* error);
// Both steps.
bool prepare_drop_call(const drop_options& options, drop_call* call, std::string* error);

// The whole program; writes its errors and the usage to standard error.
int run_rzdrop(const std::vector<std::string>& args);
