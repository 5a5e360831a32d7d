// The buffered record reader: fixed-size records through one large buffer, with a
// quarter-buffer of look-behind when the reader steps to lower record numbers.
#include "lintel/support/buffered_file.h"

#include <cstring>

#include "lintel/support/dos_file.h"
#include "lintel/support/dos_memory.h"

// Hands out single records from a block loaded into memory, so a read inside the block needs only
// a copy. The block holds records base up to base + count, and cursor picks the next one. A seek
// within it just moves cursor; one outside empties it, and the next read does the loading. Opens
// and reads on any file share buffered_status, so the latest call overwrites it.
bool buffered_status = false;

void reset_buffered_file() { buffered_status = false; }

namespace {

void fill_from_file(buffered_file& file) {
    file.cursor = 0;
    int32_t n = dos_read(file.handle, file.buffer, file.buffer_size);
    // A failed read (already reported) reads as the end of the file.
    file.count = n > 0 ? uint16_t(n / file.record_size) : 0;
}

void fill(buffered_file& file) {
    // After a backward seek to 450 with capacity 100, this loads from record 425 and sets cursor
    // to 25, so further steps down to 425 need no file access.
    if (file.backward && file.count == 0) {
        uint16_t target = file.base;
        uint16_t quarter = uint16_t(file.capacity / 4);
        buffered_seek(file, target > quarter ? uint16_t(target - quarter) : 0);
        fill_from_file(file);
        // If the file ends below target, this seek empties the buffer again and the read reports
        // the end.
        buffered_seek(file, target);
    } else {
        // The file pointer already stands just past the buffered records, so no seek is needed.
        file.base = uint16_t(file.base + file.count);
        fill_from_file(file);
    }
}

}  // namespace

bool buffered_open(buffered_file& file, std::string_view name, uint16_t capacity, uint16_t record_size) {
    file = buffered_file{};
    file.name = name;
    file.handle = dos_open(file.name, dos_mode_read_write);
    // Keeps the byte size within 16 bits: 100-byte records allow at most 650, or 65000 bytes.
    uint16_t most = record_size ? uint16_t(buffered_max_bytes / record_size) : 0;
    file.capacity = capacity < most ? capacity : most;
    file.record_size = record_size;
    file.buffer_size = uint16_t(file.capacity * record_size);
    buffered_status = file.handle == -1;
    if (file.handle != -1) dos_getmem(file.buffer, file.buffer_size);
    return buffered_status;
}

void buffered_seek(buffered_file& file, uint16_t record_number) {
    uint32_t end = uint32_t(file.base) + file.count;
    // A seek to end itself keeps the buffer; the next read then fills forwards.
    if (record_number < file.base || record_number > end) {
        file.backward = record_number < file.base;
        file.base = record_number;
        file.cursor = 0;
        file.count = 0;
        if (file.handle != -1) dos_seek_record(file.handle, record_number, file.record_size, dos_from_start);
    } else {
        file.cursor = uint16_t(record_number - file.base);
    }
}

bool buffered_read(buffered_file& file, void* destination) {
    // A file that did not open reads as ended.
    if (!file.buffer || file.handle == -1 || file.record_size == 0) {
        buffered_status = true;
        return true;
    }
    if (file.cursor >= file.count) fill(file);
    buffered_status = file.cursor >= file.count;
    if (buffered_status) return true;
    std::memcpy(destination, file.buffer + uint32_t(file.cursor) * file.record_size, file.record_size);
    file.cursor++;
    return false;
}

uint16_t buffered_position(const buffered_file& file) { return uint16_t(file.base + file.cursor); }

void buffered_close(buffered_file& file) {
    if (!file.buffer) return;
    if (file.handle != -1) dos_close(file.handle);
    file.handle = -1;
    dos_freemem(file.buffer);
}
