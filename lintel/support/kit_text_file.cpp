// The kit's text-file records: the buffered read and write steps every device shares, and
// the disk device that runs through the DOS file layer.
#include "lintel/support/kit_text_file.h"

#include <bit>
#include <cstring>
#include <string>

#include "lintel/support/byte_scan.h"
#include "lintel/support/dos_file.h"
#include "lintel/support/short_copy.h"

namespace {

// Nonzero I/O result of a disk open that gave no handle.
int failed_open_result() { return dos_last_error ? dos_last_error : 2; }

int disk_open(kit_text_file& file) {
    file.handle = -1;
    if (file.name.empty()) return 2;  // no DOS call for an empty name
    switch (file.open_kind) {
    case text_open_read:
        file.handle = dos_open(file.name, dos_mode_read);
        break;
    default:
        // The existence test stays for the debug trace only: "exists, else create" would let
        // a create between another node's test and its own cut what that node had appended.
        dos_exists(file.name);
        file.handle = dos_open_append(file.name);
        break;
    }
    return file.handle == -1 ? failed_open_result() : 0;
}

int disk_in_out(kit_text_file& file) {
    uint8_t* buffer = text_buffer(file);
    if (file.mode == text_input) {
        int32_t n = file.read_failed ? 0 : dos_read(file.handle, buffer, uint16_t(file.buffer_size));
        // A failed read (already reported) ends the file rather than looping on it.
        if (n < 0) {
            file.read_failed = true;
            n = 0;
        }
        file.buffer_pos = 0;
        file.buffer_end = n;
        return 0;
    }
    // A disk file is only ever written by appending: a write cut short leaves nothing of it.
    if (file.buffer_pos > 0)
        dos_append_locked(file.handle, std::string_view(reinterpret_cast<const char*>(buffer), size_t(file.buffer_pos)));
    file.buffer_pos = 0;
    return 0;
}

int disk_flush(kit_text_file& file) { return file.mode == text_output ? disk_in_out(file) : 0; }

int disk_close(kit_text_file& file) {
    if (file.handle != -1) dos_close(file.handle);
    file.handle = -1;
    return 0;
}

constexpr text_device_ops disk_ops = {disk_open, disk_in_out, disk_flush, disk_close};

const text_device_ops& ops_of(const kit_text_file& file) { return file.ops ? *file.ops : disk_ops; }

int open_as(kit_text_file& file, int kind, int mode) {
    if (file.mode != text_closed) text_close(file);
    file.open_kind = kind;
    file.mode = mode;
    file.buffer_pos = 0;
    file.buffer_end = 0;
    file.read_failed = false;
    int rc = ops_of(file).open ? ops_of(file).open(file) : 0;
    if (rc) file.mode = text_closed;
    return rc;
}

bool refill(kit_text_file& file) {
    if (file.mode != text_input) return false;
    if (file.buffer_pos < file.buffer_end) return true;
    if (ops_of(file).in_out) ops_of(file).in_out(file);
    return file.buffer_pos < file.buffer_end;
}

}  // namespace

void text_lend_buffer(kit_text_file& file, uint8_t* buffer, int32_t size) {
    if (buffer && size > 0) {
        file.lent_buffer = buffer;
        file.buffer_size = size;
    } else {
        file.lent_buffer = nullptr;
        file.buffer_size = text_file_buffer_size;
    }
    file.buffer_pos = 0;
    file.buffer_end = 0;
}

void text_assign(kit_text_file& file, std::string_view name) {
    if (file.mode != text_closed) text_close(file);
    file.name = name;
    current_file_name = file.name;
    file.handle = -1;
    file.mode = text_closed;
    file.ops = nullptr;
    file.device = nullptr;
    text_lend_buffer(file, nullptr, 0);
}

int text_reset(kit_text_file& file) { return open_as(file, text_open_read, text_input); }
int text_append(kit_text_file& file) { return open_as(file, text_open_append, text_output); }

void text_close(kit_text_file& file) {
    if (file.mode == text_closed) return;
    if (file.mode == text_output) text_flush(file);
    if (ops_of(file).close) ops_of(file).close(file);
    file.mode = text_closed;
    file.buffer_pos = 0;
    file.buffer_end = 0;
}

bool text_is_open(const kit_text_file& file) { return file.mode != text_closed; }

void text_write(kit_text_file& file, std::string_view text) {
    if (file.mode != text_output) return;
    uint8_t* buffer = text_buffer(file);
    // A disk file takes a text longer than the buffer in one write, so that a line appended
    // to a file other nodes append to stays in one piece.
    if (!file.ops && file.buffer_pos == 0 && text.size() > size_t(file.buffer_size) && text.size() <= 65535) {
        dos_append_locked(file.handle, text);
        return;
    }
    size_t i = 0;
    while (i < text.size()) {
        if (file.buffer_pos >= file.buffer_size) {
            if (ops_of(file).in_out) ops_of(file).in_out(file);
            if (file.buffer_pos >= file.buffer_size) file.buffer_pos = 0;  // a device that took nothing
        }
        size_t room = size_t(file.buffer_size - file.buffer_pos);
        size_t n = text.size() - i < room ? text.size() - i : room;
        std::memcpy(buffer + file.buffer_pos, text.data() + i, n);
        file.buffer_pos += int32_t(n);
        i += n;
    }
    text_flush(file);
}

void text_write_line(kit_text_file& file, std::string_view text) {
    if (file.mode != text_output) return;
    // One piece, so that a device sees the line and its end together.
    if (text.size() <= 253) {
        cstr<255> line(text);
        line.append("\r\n");
        text_write(file, line);
        return;
    }
    std::string line(text);
    line += "\r\n";
    text_write(file, line);
}

void text_flush(kit_text_file& file) {
    if (file.mode != text_output) return;
    if (ops_of(file).flush) ops_of(file).flush(file);
    else if (ops_of(file).in_out) ops_of(file).in_out(file);
}

uint8_t text_read_char(kit_text_file& file) {
    if (!refill(file)) return ctrl_z;
    uint8_t c = text_buffer(file)[file.buffer_pos];
    // A Ctrl-Z is the end of the text: it stays in place, so the end stays the end.
    if (c != ctrl_z) file.buffer_pos++;
    return c;
}

uint8_t text_peek_char(kit_text_file& file) {
    if (!refill(file)) return ctrl_z;
    return text_buffer(file)[file.buffer_pos];
}

namespace {

bool is_plain_stop(uint8_t c) { return c == 10 || c == 13 || c == ctrl_z; }

// The length of the run before the first LF, CR or Ctrl-Z: 32 bytes a step with one test,
// as most lines are longer than 16, then a block of 16 and the last few bytes one by one.
size_t plain_run(const uint8_t* bytes, size_t count) {
    size_t i = 0;
    for (; i + 32 <= count; i += 32) {
        uint32_t found = stops_in_16<10, 13, ctrl_z>(bytes + i) | stops_in_16<10, 13, ctrl_z>(bytes + i + 16) << 16;
        if (found) return i + size_t(std::countr_zero(found));
    }
    if (i + 16 <= count) {
        size_t stop = first_of_16<10, 13, ctrl_z>(bytes + i);
        if (stop < 16) return i + stop;
        i += 16;
    }
    for (; i < count; i++)
        if (is_plain_stop(bytes[i])) return i;
    return count;
}

}  // namespace

size_t text_read_line_into(kit_text_file& file, char* out, size_t capacity) {
    size_t kept = 0;
    // Each pass takes the plain run up to the buffer's end or the first stop; a run that
    // reaches the buffer's end continues after the refill.
    while (refill(file)) {
        const uint8_t* start = text_buffer(file) + file.buffer_pos;
        size_t available = size_t(file.buffer_end - file.buffer_pos);
        size_t run = plain_run(start, available);
        size_t taken = run < capacity - kept ? run : capacity - kept;
        copy_short(out + kept, start, taken);
        kept += taken;
        file.buffer_pos += int32_t(run);
        if (run == available) continue;  // the line goes on in the next block
        uint8_t stop = start[run];
        if (stop == ctrl_z) return kept;  // left in place: the end stays the end
        file.buffer_pos++;
        // A CR ends the line by itself; an LF right after it (perhaps in the next block) is
        // part of the same line end.
        if (stop == 13) {
            bool lf_next = file.buffer_pos < file.buffer_end ? start[run + 1] == 10 : text_peek_char(file) == 10;
            if (lf_next) file.buffer_pos++;
        }
        return kept;
    }
    return kept;
}
