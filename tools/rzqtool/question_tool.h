// rzqtool: rhymaze.dat from rhymaze.txt (/R) and back (/D), callers' proposals merged from
// NEWCLUE.TXT (/M), and questions typed in by the sysop (no switch), in the current directory.
#pragma once
#include <cstdint>
#include <string_view>

#include "game/question_format.h"

// The record buffer every written record passes through: bytes after a field's length keep
// what an earlier, longer value left there.
extern uint8_t tool_record[question_record_size];
void reset_question_tool();

// True for what the tool acts on: no argument, /D, /R or /M in either case.
bool rzqtool_switch_known(std::string_view argument);

// Runs the tool for its first command-line argument (empty when there is none); the exit code.
int run_rzqtool(std::string_view argument);

int dump_questions();        // /D
int rebuild_questions();     // /R
int merge_new_clues();       // /M
int enter_questions();       // manual entry
