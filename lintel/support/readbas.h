// READBAS: one configuration-style text file at a time, read line by line or item by item
// straight from an 8704-byte buffer; and the fast line read other readers share.
#pragma once
#include <cstdint>
#include <string_view>

#include "lintel/support/char_codes.h"
#include "lintel/support/counted_string.h"
#include "lintel/support/kit_text_file.h"

constexpr int readbas_buffer_size = 8704;
constexpr char readbas_comment_char = '#';
// The one-character text every line or item read at the end of the file gives.
constexpr std::string_view end_of_data_text = ctrl_z_text;

extern uint8_t* readbas_buffer;    // nullptr when no file is open
extern int16_t readbas_line_number;
extern bool readbas_open_result;

// Closes nothing: forgets the file (the buffer released) for a fresh start.
void reset_readbas();

// A line straight from the file's buffer: LF ends it, CR is skipped, Ctrl-Z or the end ends
// it (the Ctrl-Z text when nothing was stored); at most capacity - 1 characters, the byte
// after them dropped.
void fast_read_line(kit_text_file& file, cstr<255>& destination, int capacity);

bool readbas_open(std::string_view name);
bool readbas_eof();
void readbas_close();
// The first n - 1 characters of the next line.
void readbas_raw_line(cstr<255>& destination, int n);
// The line without leading blanks and without a # comment (blanks before it removed).
void readbas_line(cstr<255>& destination, int n);
// The next comma-separated item of at most n characters.
void readbas_item(cstr<255>& destination, int n);
void readbas_path_item(cstr<255>& destination);
void readbas_int_item(int16_t& value);
void readbas_int_line(int16_t& value);
void readbas_bool_line(bool& flag);
void readbas_heap_line(char*& text_ptr);
void readbas_skip_lines(int n);
