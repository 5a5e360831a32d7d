// The game's small file steps on the kit's DOS file layer: appending text lines, whole
// writes that must not come up short, and the run-time error report for I/O failures.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// Run-time error numbers the game reports for its own I/O failures.
constexpr int io_error_read = 100;
constexpr int io_error_write = 101;

// Ends the door through the kit's run-time error report.
[[noreturn]] void game_io_error(int error_number);

// Opens a text file for appending after its old end (over a Ctrl-Z mark) in the host's append
// mode; a missing file is created, never an existing one cut. -1 when it cannot be opened.
int16_t open_text_for_append(std::string_view name);
// Writes the bytes; a failed or short write ends the door.
void write_or_fail(int16_t handle, const void* bytes, uint16_t count);
// Writes the text and CR LF; a failed or short write ends the door.
void write_text_line(int16_t handle, std::string_view text);
// Appends the bytes to the text file (created when missing) at its end under its lock, then
// closes it; any failure ends the door, leaving the file as long as it was.
void append_block(std::string_view name, std::string_view bytes);
