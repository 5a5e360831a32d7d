// A file of fixed-size records read through a large buffer, forwards or backwards; when
// stepping backwards the fill loads a quarter-buffer ahead below the wanted record.
#pragma once
#include <cstdint>
#include <string_view>

#include "lintel/support/counted_string.h"

constexpr uint32_t buffered_max_bytes = 65024;

struct buffered_file {
    cstr<64> name;
    int16_t handle = -1;
    uint16_t capacity = 0;
    uint16_t record_size = 0;
    uint16_t buffer_size = 0;
    uint8_t* buffer = nullptr;
    uint16_t base = 0;
    uint16_t cursor = 0;
    uint16_t count = 0;
    bool backward = true;
};

// The outcome of the last buffered operation: the open failed, or a read found the end.
extern bool buffered_status;

void reset_buffered_file();

bool buffered_open(buffered_file& file, std::string_view name, uint16_t capacity, uint16_t record_size);
// Copies the next record into destination; true (and nothing copied) at the end.
bool buffered_read(buffered_file& file, void* destination);
void buffered_seek(buffered_file& file, uint16_t record_number);
uint16_t buffered_position(const buffered_file& file);
void buffered_close(buffered_file& file);
