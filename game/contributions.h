// The callers' contributions at the end of a run: a proposed clue for newclue.txt, a comment
// for comment.dat, and the sysop's adopt.dat display.
#pragma once

constexpr const char* new_clue_file_name = "newclue.txt";
constexpr const char* comment_file_name = "comment.dat";
constexpr const char* adoption_file_name = "adopt.dat";

void offer_new_clue();
void offer_comment();
void show_adoption();
