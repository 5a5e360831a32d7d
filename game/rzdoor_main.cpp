// The door program: --help and --version, else the kit's start-of-program set-up, then one
// door run. Any other command line goes to the kit as it is, its own usage text included.
#include <cstdio>
#include <string_view>

#include "game/door_flow.h"
#include "lintel/control/kit_startup.h"
#include "lintel/support/host_log.h"
#include "lintel/support/standard_options.h"

namespace {

constexpr const char* usage_text =
    "Usage: rzdoor CONFIG_FILE SYSTEM_DIR [LOCAL]\n"
    "       rzdoor --help | --version\n"
    "Runs the Rhymaze door for one call, in the door's own directory (rz.usr, rhymaze.dat,\n"
    "newclue.txt and comment.dat are there).\n"
    "\n"
    "  CONFIG_FILE  the door's configuration, RZ.CNF (written by rzconfig)\n"
    "  SYSTEM_DIR   the board's directory, with PCBOARD.SYS and PCBOARD.DAT\n"
    "  LOCAL        a run for the sysop on the local console, without a caller\n"
    "  --help       shows this text and exits\n"
    "  --version    shows the version and exits\n"
    "\n"
    "The caller's line is LINTEL_COM1 (default: standard input and output); DOS drives are\n"
    "LINTEL_DRIVE_A to LINTEL_DRIVE_Z. A host that writes DOOR32.SYS, DOOR.SYS or DORINFO1.DEF\n"
    "runs the door through rzdrop. See rzdoor(1).\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && answered_standard_option(argv[1], "rzdoor", usage_text)) return 0;
    host_log_program = "rzdoor";  // the name in the lines the host's log gets
    kit_program_start(argc, argv);
    run_door();
    return 0;
}
