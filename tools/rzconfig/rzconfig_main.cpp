// rzconfig: --help and --version; otherwise the dialogue on the console (any other
// argument is ignored, as the program takes none).
#include <cstdio>
#include <string_view>

#include "tools/rzconfig/config_maker.h"
#include "lintel/support/standard_options.h"

namespace {

constexpr const char* usage_text =
    "Usage: rzconfig\n"
    "       rzconfig --help | --version\n"
    "Writes the Rhymaze door's configuration file (RZ.CNF, or the name given at its\n"
    "question), asking one question per line and keeping the previous file as RZcnf.bak\n"
    "in the current directory. Answers are read as lines from standard input.\n"
    "\n"
    "  --help     shows this text and exits\n"
    "  --version  shows the version and exits\n"
    "\n"
    "Exit status: 0 when the file was written or the first question declined; 1 when\n"
    "input ended before every question was answered or a file could not be written.\n"
    "See rzconfig(1).\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && answered_standard_option(argv[1], "rzconfig", usage_text)) return 0;
    return run_rzconfig();
}
