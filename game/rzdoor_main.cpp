// The door program: the kit's start-of-program set-up, then one door run.
#include "game/door_flow.h"
#include "lintel/control/kit_startup.h"

int main(int argc, char** argv) {
    kit_program_start(argc, argv);
    run_door();
    return 0;
}
