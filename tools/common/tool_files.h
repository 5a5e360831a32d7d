// Whole-file reads and replacing writes on the host file layer for the sysop tools: a file
// that is rewritten is written beside itself and renamed into place, so a failure keeps it whole.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// The file's whole contents; the DOS error code (0 = success, 2 = not found).
int tool_read_file(std::string_view path, std::string& data);
// Writes data to path + ".tmp", then renames it onto path in one step; the DOS error code.
// On failure the old file at path is left as it was and the new one removed.
int tool_replace_file(std::string_view path, std::string_view data);

// A file written piece by piece beside its old self (path + ".tmp") and renamed into place at
// the end, for output of any length in constant memory.
struct tool_new_file {
    std::string path;
    int16_t handle = -1;
};
// Creates path + ".tmp"; the DOS error code.
int tool_begin_replace(std::string_view path, tool_new_file& file);
// Writes the next piece; the DOS error code (a short write is an error).
int tool_write_more(tool_new_file& file, std::string_view data);
// Closes the new file and renames it onto path in one step; the DOS error code. On failure
// the old file at path is left as it was and the new one removed.
int tool_finish_replace(tool_new_file& file);
// After a failure: closes and removes the new file; the old one is left as it was.
void tool_drop_replace(tool_new_file& file);

// Appends bytes at the offset (the file must exist); the DOS error code. A failed or short
// write cuts the file back to the length it had.
int tool_write_at(std::string_view path, uint32_t offset, std::string_view data);
// The text of a DOS error code for messages.
std::string tool_error_text(int dos_error);
