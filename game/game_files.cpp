// Appending text lines, checked writes and the run-time error report for the game's files.
#include "game/game_files.h"

#include <string>

#include "lintel/support/dos_file.h"
#include "lintel/support/fatal_error.h"

void game_io_error(int error_number) { runtime_error_exit(error_number, 0); }

int16_t open_text_for_append(std::string_view name) { return dos_open_append(name); }

void write_or_fail(int16_t handle, const void* bytes, uint16_t count) {
    dos_write(handle, bytes, count);
    if (dos_write_short) game_io_error(io_error_write);
}

void write_text_line(int16_t handle, std::string_view text) {
    std::string line(text);
    line += "\r\n";
    write_or_fail(handle, line.data(), uint16_t(line.size()));
}

void append_block(std::string_view name, std::string_view bytes) {
    int16_t handle = open_text_for_append(name);
    if (handle == -1) game_io_error(dos_last_error ? dos_last_error : 5);
    // Each write lands at the end; the lock keeps other doors' blocks out of a long one that
    // takes more than one write, and out of the file while a failed one is cut back off.
    dos_lock_file(handle);
    bool whole = dos_append(handle, bytes);
    dos_unlock_file(handle);
    if (!whole) game_io_error(io_error_write);
    dos_close(handle);
}

