// rzconfig: no arguments; the dialogue on the console.
#include "tools/rzconfig/config_maker.h"

int main() { return run_rzconfig(); }
