// Guarded record reads and writes: whole records or the door ends with the exact message.
#include "lintel/support/record_access.h"

#include "lintel/support/dos_file.h"
#include "lintel/support/fatal_error.h"
#include "lintel/support/message_params.h"

void name_handle_file(int16_t handle) {
    if (handle >= first_named_handle && handle <= last_named_handle)
        current_file_name = handle_names[handle - first_named_handle];
    param_4 = current_file_name;
}

int16_t open_or_fail(std::string_view name, int mode, uint16_t error_code) {
    int16_t handle = dos_open(name, mode);
    if (handle == -1) cant_open_error(error_code);
    return handle;
}

void checked_read(int16_t handle, void* buffer, uint16_t count) {
    param_7l = int32_t(dos_last_position);
    int32_t n = dos_read(handle, buffer, count);
    if (n == count) return;
    name_handle_file(handle);
    param_5w = count;
    param_6w = uint16_t(n);
    error_exit("READ FAILURE, FN=$4$ B=$5W$ N=$6W$ P=$7L$");
}

void checked_write(int16_t handle, const void* buffer, uint16_t count) {
    dos_write(handle, buffer, count);
    if (!dos_write_short) return;
    name_handle_file(handle);
    param_5w = dos_last_written;
    param_6w = count;
    error_exit("WRITE FAILURE, FN=$4$ AX=$5W$ CX=$6W$");
}

namespace {

// A seek that failed is an I/O error, never a read or write somewhere else.
void seek_failed(int16_t handle) {
    name_handle_file(handle);
    runtime_error_exit(dos_last_error ? dos_last_error : 1, 0);
}

// Whole records in the open file (the position is left at the end), counted in 32 bits so
// that a file of 65,536 records or more is not taken for a short one.
uint32_t record_count(int16_t handle, uint16_t record_size) {
    if (!dos_seek(handle, 0, dos_from_end)) seek_failed(handle);
    return record_size ? dos_last_position / record_size : 0;
}

void seek_record_or_fail(int16_t handle, uint32_t index, uint16_t record_size) {
    if (!dos_seek_record(handle, index, record_size, dos_from_start)) seek_failed(handle);
}

}  // namespace

void read_record(std::string_view name, uint32_t index, void* buffer, uint16_t record_size) {
    int16_t handle = open_or_fail(name, dos_mode_read, record_read_open_error);
    uint32_t records = record_count(handle, record_size);
    if (index > records) {
        name_handle_file(handle);
        param_5w = uint16_t(index);
        param_6w = uint16_t(records);
        error_exit("ATTEMPTED READ BEYOND EOF, FN=$4$ N=$5W$ EOF=$6W$");
    }
    seek_record_or_fail(handle, index, record_size);
    checked_read(handle, buffer, record_size);
    dos_close(handle);
}

void write_record(std::string_view name, uint32_t index, const void* buffer, uint16_t record_size) {
    int16_t handle = open_or_fail(name, dos_mode_read_write, record_write_open_error);
    uint32_t records = record_count(handle, record_size);
    if (index > records) {
        name_handle_file(handle);
        param_5w = uint16_t(index);
        param_6w = uint16_t(records);
        error_exit("ATTEMPTED WRITE BEYOND EOF, FN=$4$ N=$5W$ EOF=$6W$");
    }
    seek_record_or_fail(handle, index, record_size);
    checked_write(handle, buffer, record_size);
    dos_close(handle);
}
