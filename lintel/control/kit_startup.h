// Program start and door start-up: the command line, kit_init, door_startup and its steps.
#pragma once
#include <string_view>

#include "lintel/support/counted_string.h"

// The one entry point of a program main: keeps the command line, then runs the kit's
// start-of-program set-ups (local console, output, file layer) and kit_init.
void kit_program_start(int argc, char** argv);

// The command line as the kit sees it. param_string(0) is the program's name; a
// parameter beyond param_count reads as an empty text.
void set_command_line(int argc, char** argv);
int param_count();
cstr<127> param_string(int n);
// Forgets the command line, as before set_command_line.
void reset_command_line();

void kit_init();
void door_startup();
void install_exit_handlers();
void read_driver_type();
void local_defaults();
void make_work_file_names();
