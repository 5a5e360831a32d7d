// The commands: keygen alone needs no lock; import, export and bulletin run under the
// league's lock, and run does the three in that order under one hold of it.
#include "tools/rzleague/league_run.h"

#include <sodium.h>

#include <cstdio>

#include "tools/common/tool_files.h"
#include "tools/rzleague/league_bulletin.h"
#include "tools/rzleague/league_export.h"
#include "tools/rzleague/league_files.h"
#include "tools/rzleague/league_import.h"
#include "lintel/support/standard_options.h"

static constexpr const char* usage_text =
    "usage: rzleague [--config FILE] keygen|export|import|bulletin|run\n"
    "  Exchanges Rhymaze scores with the other boards of a league through the mailer's\n"
    "  BinkleyTerm-style outbound and inbound; run it in the door's directory.\n"
    "  keygen    write this board's key pair and print the public key\n"
    "  export    put this board's signed score packet in the outbound for every member\n"
    "  import    merge the members' packets from the inbound into league.dat\n"
    "  bulletin  write the league bulletin (plain, and colour with \"g\" appended)\n"
    "  run       import, export and bulletin, in that order\n"
    "  --config FILE  the league's settings (default league.cnf)\n"
    "  --help, --version\n";

static int fail(const std::string& text, int code) {
    std::fprintf(stderr, "rzleague: %s\n", text.c_str());
    return code;
}

int run_rzleague(const std::vector<std::string>& args) {
    for (const std::string& arg : args)
        if (answered_standard_option(arg, "rzleague", usage_text)) return league_exit_ok;
    std::string config_path = "league.cnf", command;
    for (size_t i = 0; i < args.size(); i++) {
        if (args[i] == "--config" && i + 1 < args.size()) config_path = args[++i];
        else if (command.empty() && !args[i].empty() && args[i][0] != '-') command = args[i];
        else {
            std::fputs(usage_text, stderr);
            return league_exit_usage;
        }
    }
    if (command != "keygen" && command != "export" && command != "import" && command != "bulletin" &&
        command != "run") {
        std::fputs(usage_text, stderr);
        return league_exit_usage;
    }
    if (sodium_init() < 0) return fail("the cryptography library could not start", league_exit_failed);

    std::string text, error;
    int rc = tool_read_file(config_path, text);
    if (rc) return fail(config_path + ": " + tool_error_text(rc), league_exit_usage);
    league_config config;
    if (!parse_league_config(text, config, error)) return fail(config_path + ": " + error, league_exit_usage);
    if (command == "keygen") return make_key_pair(config) ? league_exit_failed : league_exit_ok;
    if (!league_config_complete(config, error)) return fail(config_path + ": " + error, league_exit_usage);

    league_lock lock;
    if (!take_league_lock(lock, error)) return fail(error, league_exit_failed);
    int status = 0;
    if (command == "import" || command == "run") status |= import_packets(config);
    if (command == "export" || command == "run") status |= export_packet(config);
    if (command == "bulletin" || command == "run") status |= write_league_bulletin(config);
    drop_league_lock(lock);
    return status ? league_exit_failed : league_exit_ok;
}
