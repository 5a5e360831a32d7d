// Display files and help topics: choosing the variant, reading in blocks, line
// handling with @X codes, macros and directives, and the help browser.
#include "lintel/terminal/display_file.h"

void display_file(std::string_view, display_mode) {}
void display_help(std::string_view) {}
void display_request(std::string_view) {}
