// Guarded whole-record access for fixed-record files: every failure ends the door through
// error_exit with its own message.
#pragma once
#include <cstdint>
#include <string_view>

int16_t open_or_fail(std::string_view name, int mode, uint16_t error_code);
void checked_read(int16_t handle, void* buffer, uint16_t count);
void checked_write(int16_t handle, const void* buffer, uint16_t count);
// Record index from 0, in 32 bits. An index equal to the record count reads nothing (READ
// FAILURE) and writes a new record at the end; a seek that fails ends the door as an I/O error.
void read_record(std::string_view name, uint32_t index, void* buffer, uint16_t record_size);
void write_record(std::string_view name, uint32_t index, const void* buffer, uint16_t record_size);
// Names the handle's file in current_file_name and param_4.
void name_handle_file(int16_t handle);
