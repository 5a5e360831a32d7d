// rzleague [--config FILE] COMMAND
#include <string>
#include <vector>

#include "tools/rzleague/league_run.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return run_rzleague(args);
}
