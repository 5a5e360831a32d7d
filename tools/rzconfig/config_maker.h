// rzconfig: asks the sysop one question per line of RZ.CNF, showing the old values of an
// existing file (kept as RZcnf.bak in the current directory), and writes the eleven lines.
#pragma once
#include <string_view>

// The backup of the previous configuration, always in the current directory.
constexpr std::string_view config_backup_name = "RZcnf.bak";

// The whole dialogue on standard input/output; the exit code (0 also when the sysop stops).
int run_rzconfig();
