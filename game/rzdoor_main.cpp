// The door program: the kit's start-of-program set-up, then one door run.
#include "game/door_flow.h"
#include "lintel/control/host_log.h"
#include "lintel/control/kit_startup.h"

int main(int argc, char** argv) {
    host_log_program = "rzdoor";  // the name in the lines the host's log gets
    kit_program_start(argc, argv);
    run_door();
    return 0;
}
