// The sysop's shell (F5): the command processor runs on the local terminal while the
// caller waits; the door's directory and screen are restored afterwards.
#pragma once

void dos_shell();
