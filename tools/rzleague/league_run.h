// rzleague's command line: --help, --version, --config FILE and the five commands.
#pragma once
#include <string>
#include <vector>

// Exit codes: 0 done; 1 a step failed (what failed is on standard error, the old files are
// whole); 2 a usage, configuration or key error.
constexpr int league_exit_ok = 0;
constexpr int league_exit_failed = 1;
constexpr int league_exit_usage = 2;

int run_rzleague(const std::vector<std::string>& args);
