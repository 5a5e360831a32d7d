// Appending text lines, checked writes and the run-time error report for the game's files.
#include "game/game_files.h"

#include <string>

#include "lintel/support/dos_file.h"
#include "lintel/support/fatal_error.h"

void game_io_error(int error_number) { runtime_error_exit(error_number, 0); }

int16_t open_text_for_append(std::string_view name) {
    if (dos_exists(name)) {
        int16_t handle = dos_open(name, dos_mode_read_write);
        if (handle != -1) seek_append_point(handle);
        return handle;
    }
    return dos_create(name);
}

void write_or_fail(int16_t handle, const void* bytes, uint16_t count) {
    dos_write(handle, bytes, count);
    if (dos_write_short) game_io_error(io_error_write);
}

void write_text_line(int16_t handle, std::string_view text) {
    std::string line(text);
    line += "\r\n";
    write_or_fail(handle, line.data(), uint16_t(line.size()));
}
