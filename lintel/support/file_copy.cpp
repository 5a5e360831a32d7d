// copy_file and move_file through the DOS file layer.
#include "lintel/support/file_copy.h"

#include "lintel/support/counted_string.h"
#include "lintel/support/dos_file.h"
#include "lintel/support/dos_memory.h"
#include "lintel/support/support_hooks.h"

namespace {
constexpr int io_disk_read_error = 100;
constexpr int io_disk_write_error = 101;
}  // namespace

bool copy_file(std::string_view source, std::string_view destination) {
    cstr<65> from(source), to(destination);
    int16_t input = dos_open(from, dos_mode_read);
    if (input == -1) return false;
    int16_t output = dos_create(to);
    if (output == -1) {
        dos_close(input);
        return false;
    }
    int32_t room = dos_max_avail() - copy_memory_reserve;
    if (room <= 0) {
        dos_close(input);
        dos_close(output);
        support_hooks.log_message("Can't allocate COPY_FILE buffer!");
        return false;
    }
    uint16_t buffer_size = uint16_t(room < copy_buffer_max ? room : copy_buffer_max);
    uint8_t* buffer = nullptr;
    dos_getmem(buffer, buffer_size);
    int32_t last_read = 0;
    bool read_failed = false;
    for (;;) {
        last_read = dos_read(input, buffer, buffer_size);
        if (last_read < 0) {
            read_failed = true;  // reported by dos_read; the copy is not complete
            break;
        }
        dos_write(output, buffer, uint16_t(last_read));
        if (dos_write_short || last_read < buffer_size) break;
    }
    bool complete = !read_failed && !dos_write_short;
    dos_freemem(buffer);
    dos_close(input);
    dos_close(output);
    if (complete) return true;
    dos_delete(to);
    if (!read_failed) {
        cstr<128> message("Sorry, no disk space for ");
        message.append(to);
        support_hooks.log_message(message);
    }
    return false;
}

int move_file(std::string_view source, std::string_view destination) {
    cstr<65> from(source), to(destination);
    if (dos_rename(from, to) != 0) {
        // Across drives, or onto an existing file: copy, and drop the source only when
        // the copy is whole, so that a full disk loses nothing.
        if (!copy_file(from, to)) return dos_last_error ? dos_last_error : io_disk_write_error;
        dos_delete(from);
        return 0;
    }
    // Rewrite the first byte so that the file takes the current date and time.
    int16_t handle = dos_open(to, dos_mode_read_write);
    if (handle == -1) return dos_last_error ? dos_last_error : 2;
    uint8_t first = 0;
    int32_t n = dos_read(handle, &first, 1);
    int result = 0;
    if (n < 0) {
        result = io_disk_read_error;
    } else if (n == 1) {
        dos_seek(handle, 0, dos_from_start);
        dos_write(handle, &first, 1);
        if (dos_write_short) result = io_disk_write_error;
    }
    dos_close(handle);
    return result;
}
