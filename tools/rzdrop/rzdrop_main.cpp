// rzdrop [--system-dir DIR] [--dat FILE] DROP_FILE CONFIG_FILE
#include <string>
#include <vector>

#include "tools/rzdrop/drop_run.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return run_rzdrop(args);
}
