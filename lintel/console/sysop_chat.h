// Keyboard-to-keyboard chat between the sysop and the caller (F10).
#pragma once

void sysop_chat();
