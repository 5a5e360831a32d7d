// rzqtool [switch]: only the first argument is looked at. --help and --version first; an
// argument that is none of the tool's switches is refused rather than taken for manual entry.
#include <cstdio>
#include <string_view>

#include "tools/rzqtool/question_tool.h"
#include "lintel/support/standard_options.h"

namespace {

constexpr const char* usage_text =
    "Usage: rzqtool [/D | /R | /M]\n"
    "       rzqtool --help | --version\n"
    "Builds and keeps the Rhymaze door's question file in the current directory.\n"
    "\n"
    "  /R         writes rhymaze.dat anew from the list rhymaze.txt\n"
    "  /D         writes rhymaze.txt from rhymaze.dat\n"
    "  /M         adds the callers' proposals in NEWCLUE.TXT to rhymaze.dat, then empties it\n"
    "  (none)     the sysop types questions in; they are added to rhymaze.dat\n"
    "  --help     shows this text and exits\n"
    "  --version  shows the version and exits\n"
    "\n"
    "Switches may be written in lower case. See rzqtool(1).\n";

}  // namespace

int main(int argc, char** argv) {
    std::string_view first = argc > 1 ? argv[1] : "";
    if (answered_standard_option(first, "rzqtool", usage_text)) return 0;
    if (!rzqtool_switch_known(first)) {
        std::fprintf(stderr, "rzqtool: unknown switch '%.*s' (use /D, /R, /M, or none for manual entry)\n",
                     int(first.size()), first.data());
        std::fputs("Try 'rzqtool --help'.\n", stderr);
        return 2;
    }
    reset_question_tool();
    return run_rzqtool(first);
}
