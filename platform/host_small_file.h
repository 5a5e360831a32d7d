// A small regular file read whole, for files another program hands over (a host's drop
// file): anything else (a device, a FIFO, a directory, a file past the limit) is refused
// without reading a byte of it, so that no such path can block or exhaust the reader.
#pragma once
#include <string>
#include <string_view>

// Reads the host file at path into *data. False with a short reason in *why ("no such file
// or directory", "not a regular file but a FIFO", "1048576 bytes, more than 8192") when it
// cannot be opened, is no regular file, or holds more than max_bytes.
bool host_read_small_file(std::string_view path, int max_bytes, std::string* data, std::string* why);
