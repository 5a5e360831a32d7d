// The kit's procedures registered in the hooks of its lower folders, so that those folders
// include nothing from above them.
#pragma once

// Every hook to the kit's own procedure: at the program's start and in reset_kit_records.
void register_kit_hooks();
