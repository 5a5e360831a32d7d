// The kit's text files: file-like records with their own open, in-out, flush and close
// steps. Disk files run through the DOS file layer with a 128-byte buffer; devices such as
// the local screen fill in their own steps.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "lintel/support/char_codes.h"
#include "lintel/support/counted_string.h"

struct kit_text_file;

// A device's steps. Each returns an I/O result (0 = success).
//   open:   prepare for the mode in the record (text_input or text_output).
//   in_out: input: refill buffer[0..buffer_end) and set buffer_pos to 0 (buffer_end 0 at the end);
//           output: take buffer[0..buffer_pos) and set buffer_pos to 0.
//   flush:  runs after every text_write / text_write_line (output) call.
//   close:  give the device back.
struct text_device_ops {
    int (*open)(kit_text_file& file);
    int (*in_out)(kit_text_file& file);
    int (*flush)(kit_text_file& file);
    int (*close)(kit_text_file& file);
};

enum : int { text_closed = 0, text_input = 1, text_output = 2 };
// How the disk device opens: reading or appending.
enum : int { text_open_read = 0, text_open_append = 1 };

constexpr int text_file_buffer_size = 128;

struct kit_text_file {
    cstr<64> name;
    int16_t handle = -1;
    int mode = text_closed;
    int open_kind = text_open_read;
    // The buffer: the record's own 128 bytes unless a reader lends a larger one.
    uint8_t* lent_buffer = nullptr;
    int32_t buffer_size = text_file_buffer_size;
    int32_t buffer_pos = 0;
    int32_t buffer_end = 0;
    bool read_failed = false;  // a dos_read gave -1; the file reads as ended
    const text_device_ops* ops = nullptr;  // nullptr: a disk file of the DOS file layer
    void* device = nullptr;                // a device's own state
    uint8_t own_buffer[text_file_buffer_size] = {};
};

// The buffer in use (the record's own or the lent one).
inline uint8_t* text_buffer(kit_text_file& file) { return file.lent_buffer ? file.lent_buffer : file.own_buffer; }
// Lends a larger buffer (nullptr: back to the record's own). Call while the file is closed
// or just after opening for reading, before anything is read.
void text_lend_buffer(kit_text_file& file, uint8_t* buffer, int32_t size);

// A disk file of that name (cut to 64), closed. The name becomes current_file_name.
void text_assign(kit_text_file& file, std::string_view name);

// Opens; the I/O result, nonzero when the open failed (the caller tests it).
int text_reset(kit_text_file& file);    // for reading
int text_append(kit_text_file& file);   // for output after the old end (over a Ctrl-Z)
void text_close(kit_text_file& file);
bool text_is_open(const kit_text_file& file);

// Output; never fails at this level (a failed write is reported by dos_write).
void text_write(kit_text_file& file, std::string_view text);
void text_write_line(kit_text_file& file, std::string_view text);  // text, CR, LF
void text_flush(kit_text_file& file);

// Input. The next byte, or Ctrl-Z at the end of the data; a Ctrl-Z is never taken.
uint8_t text_read_char(kit_text_file& file);
// The next byte without taking it, or Ctrl-Z at the end.
uint8_t text_peek_char(kit_text_file& file);
// True at the end of the data or at a Ctrl-Z. Inline, as a display asks it at every line:
// only an empty buffer needs the out-of-line refill.
inline bool text_eof(kit_text_file& file) {
    if (file.mode == text_input && file.buffer_pos < file.buffer_end)
        return text_buffer(file)[file.buffer_pos] == ctrl_z;
    return text_peek_char(file) == ctrl_z;
}
// The bytes the buffer holds from the reading position on, without a refill (empty when it
// is used up), and taking count of them (at most what it holds): for a reader that takes
// whole lines from the buffer where it can.
inline std::string_view text_buffered(kit_text_file& file) {
    if (file.mode != text_input || file.buffer_pos >= file.buffer_end) return {};
    return std::string_view(reinterpret_cast<const char*>(text_buffer(file)) + file.buffer_pos,
                            size_t(file.buffer_end - file.buffer_pos));
}
inline void text_skip(kit_text_file& file, size_t count) {
    size_t buffered = text_buffered(file).size();
    file.buffer_pos += int32_t(count < buffered ? count : buffered);
}
// A line as DOS text files are read: up to CR LF, a lone LF or a lone CR, Ctrl-Z (left in
// place) or the end. The first capacity bytes go to out, the rest of the line is skipped;
// returns how many went to out.
size_t text_read_line_into(kit_text_file& file, char* out, size_t capacity);
template <int N>
void text_read_line(kit_text_file& file, cstr<N>& line) {
    line.length = uint8_t(text_read_line_into(file, line.chars, size_t(N)));
}
