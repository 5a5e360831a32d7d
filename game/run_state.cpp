// The run's working variables.
#include "game/run_state.h"

door_run_state run_state;

void reset_run_state() { run_state = door_run_state(); }
