// Modem handling of a dropped call: hang-up, off-hook and reading the modem's answers.
#pragma once
#include "lintel/support/counted_string.h"

void hang_up();
void go_off_hook();
// The next response line of the modem, or "?" after five seconds without one.
cstr<255> read_modem_response();
