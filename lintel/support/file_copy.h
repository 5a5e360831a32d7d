// Copying and moving files, on one disk or across disks.
#pragma once
#include <string_view>

// Problems are reported by message (disk full: the partial copy deleted). True when the
// destination is a complete copy.
bool copy_file(std::string_view source, std::string_view destination);
// The I/O result of the final step (0 = success).
int move_file(std::string_view source, std::string_view destination);
// Largest copy buffer, and what is left to others of the largest free block.
constexpr int copy_buffer_max = 32768;
constexpr int copy_memory_reserve = 2048;
