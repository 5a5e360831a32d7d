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
// Appends bytes at the offset (the file must exist); the DOS error code.
int tool_write_at(std::string_view path, uint32_t offset, std::string_view data);
// The text of a DOS error code for messages.
std::string tool_error_text(int dos_error);
