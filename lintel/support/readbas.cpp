// READBAS: lines and comma-separated items of one text file at a time, read straight from
// an 8704-byte buffer; fast_read_line, the byte-by-byte line copy out of a text buffer.
#include "lintel/support/readbas.h"

#include "lintel/support/dos_file.h"
#include "lintel/support/dos_memory.h"
#include "lintel/support/support_hooks.h"
#include "lintel/support/heap_text.h"
#include "lintel/support/number_text.h"
#include "lintel/support/text_edit.h"

static kit_text_file readbas_file;
uint8_t* readbas_buffer = nullptr;
static cstr<50> readbas_open_name;
int16_t readbas_line_number = 0;
bool readbas_open_result = false;

namespace {

constexpr int raw_line_capacity = 256;

// Refills an input buffer when it is used up; false when no data is left.
bool buffer_has_data(kit_text_file& file) {
    if (file.buffer_pos < file.buffer_end) return true;
    if (file.mode != text_input) return false;
    return text_peek_char(file) != ctrl_z || file.buffer_pos < file.buffer_end;
}

void set_end_of_data(cstr<255>& destination) { destination = end_of_data_text; }

}  // namespace

void reset_readbas() {
    if (readbas_buffer) readbas_close();
    readbas_file = kit_text_file{};
    readbas_open_name.clear();
    readbas_line_number = 0;
    readbas_open_result = false;
}

void fast_read_line(kit_text_file& file, cstr<255>& destination, int capacity) {
    destination.clear();
    int limit = capacity - 1 < 255 ? capacity - 1 : 255;
    for (;;) {
        if (!buffer_has_data(file)) break;
        uint8_t c = text_buffer(file)[file.buffer_pos];
        if (c == ctrl_z) break;  // left in place: the end stays the end
        file.buffer_pos++;
        if (c == 10) return;
        if (c == 13) continue;
        if (destination.size() >= limit) return;  // the byte past the limit is dropped
        destination.append_char(char(c));
    }
    if (destination.empty()) set_end_of_data(destination);
}

bool readbas_open(std::string_view name) {
    cstr<65> file_name(name);
    if (file_name.empty()) {
        readbas_open_result = false;
        return false;
    }
    if (readbas_buffer) {
        cstr<255> message("?READBAS: openfile ");
        message.append(file_name);
        message.append(" during ");
        message.append(readbas_open_name);
        message.append("!");
        support_hooks.log_message(message);
        // The old file is given up here so that its handle and buffer are not lost.
        readbas_close();
    }
    readbas_open_name = file_name;
    text_assign(readbas_file, file_name);
    readbas_open_result = text_reset(readbas_file) == 0;
    if (!readbas_open_result) return false;
    dos_getmem(readbas_buffer, readbas_buffer_size);
    text_lend_buffer(readbas_file, readbas_buffer, readbas_buffer_size);
    readbas_line_number = 1;
    return true;
}

bool readbas_eof() {
    if (!readbas_buffer) return true;
    return text_eof(readbas_file);
}

void readbas_close() {
    text_close(readbas_file);
    text_lend_buffer(readbas_file, nullptr, 0);
    dos_freemem(readbas_buffer);
}

void readbas_raw_line(cstr<255>& destination, int n) {
    if (readbas_eof()) {
        set_end_of_data(destination);
        return;
    }
    fast_read_line(readbas_file, destination, raw_line_capacity);
    readbas_line_number++;
    if (!(destination == end_of_data_text)) destination.cut(n - 1);
}

void readbas_line(cstr<255>& destination, int n) {
    readbas_raw_line(destination, n);
    if (destination == end_of_data_text) return;
    trim_left(destination);
    int comment = destination.find_char1(readbas_comment_char);
    if (comment) {
        destination.cut(comment - 1);
        trim_right(destination);
    }
}

void readbas_item(cstr<255>& destination, int n) {
    if (n > 255) n = 255;
    uint8_t c;
    for (;;) {
        if (readbas_eof()) {
            set_end_of_data(destination);
            return;
        }
        destination.clear();
        c = text_read_char(readbas_file);
        while (c == ' ') c = text_read_char(readbas_file);
        if (c != uint8_t(readbas_comment_char)) break;
        // A comment: the rest of its line goes, and the item starts on the next line.
        while (c != 10 && c != ctrl_z) c = text_read_char(readbas_file);
    }
    // LF also ends an item, so that files saved with bare LF line ends read the same.
    while (c != ',' && c != 13 && c != 10 && c != ctrl_z) {
        if (destination.size() < n) destination.append_char(char(c));
        else destination.set_at1(destination.size(), char(c));
        c = text_read_char(readbas_file);
    }
    if (c == 13 && text_peek_char(readbas_file) == 10) text_read_char(readbas_file);
}

void readbas_path_item(cstr<255>& destination) {
    readbas_item(destination, 65);
    if (destination == end_of_data_text) return;
    upper_case(destination);
    if (destination.size() > 0 && destination.last() == '\\') destination.cut(destination.size() - 1);
}

void readbas_int_item(int16_t& value) {
    cstr<255> item;
    readbas_item(item, 10);
    value = text_to_int(item);
}

void readbas_int_line(int16_t& value) {
    cstr<255> line;
    readbas_raw_line(line, 10);
    trim_left(line);
    // A complete decimal number with an optional sign, within 16 bits; anything else is 0.
    value = 0;
    int i = 1;
    bool negative = false;
    if (line.at1(1) == '-' || line.at1(1) == '+') {
        negative = line.at1(1) == '-';
        i = 2;
    }
    if (i > line.size()) return;
    int32_t n = 0;
    for (; i <= line.size(); i++) {
        uint8_t c = line.at1(i);
        if (c < '0' || c > '9') return;
        n = n * 10 + (c - '0');
        if (n > 32768) return;
    }
    if (negative) n = -n;
    if (n < -32768 || n > 32767) return;
    value = int16_t(n);
}

void readbas_bool_line(bool& flag) {
    cstr<255> line;
    readbas_raw_line(line, 256);
    flag = line.first() == '-' || line.first() == 'Y';
}

void readbas_heap_line(char*& text_ptr) {
    cstr<255> line;
    readbas_raw_line(line, 255);
    savestr(text_ptr, line);
}

void readbas_skip_lines(int n) {
    cstr<255> line;
    for (int i = 0; i < n; i++) readbas_line(line, 256);
}
