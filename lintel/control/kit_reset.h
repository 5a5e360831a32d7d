// One reset of every global record of the kit and of the platform, for the test programs
// and the fuzz targets: each case starts from the state of a program that just started.
#pragma once

// Closes what the kit holds open, puts every kit record back as at program start and the
// platform's device tables back on the host (tests put their fakes in place afterwards).
void reset_kit_records();
