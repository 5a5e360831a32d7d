// PCBOARD.DAT: reading the BBS's settings file into the caller record at start-up.
#pragma once

// Reads PCBOARD.DAT from the system directory into system_settings, com_port, cts_check_off
// and default_color, and starts the console in the board's default colour.
void read_pcboard_dat();
