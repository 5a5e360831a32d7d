// The dos_* file layer over the host's files: retries, the one-line DOS error report with
// its pause, the file name of each handle, seek_append_point and the advisory lock.
#include "lintel/support/dos_file.h"

#include <string>

#include "lintel/support/caller_record.h"
#include "lintel/support/char_codes.h"
#include "lintel/support/clock_text.h"
#include "lintel/support/host_log.h"
#include "lintel/support/number_text.h"
#include "lintel/support/support_hooks.h"
#include "platform/host_env.h"
#include "platform/host_files.h"

int16_t retry_count = 5;
cstr<64> current_file_name;
cstr<64> handle_names[last_named_handle - first_named_handle + 1];
int dos_last_error = 0;
bool dos_write_short = false;
uint16_t dos_last_written = 0;
uint32_t dos_last_position = 0;

namespace {

constexpr int default_retry_count = 5;
constexpr int32_t report_pause_ms = 3000;
constexpr int append_block_size = 128;

constexpr std::string_view operation_names[] = {"OPEN", "CREAT", "READ", "WRITE", "RSEEK", "LSEEK", "LOCK"};

// What last_file_operation names.
cstr<64> operation_file;
int operation_noted = -1;

// A report is being written to report_target (a report about that write goes elsewhere).
bool report_being_written = false;

void note_operation(int16_t handle, dos_operation operation) {
    bool named = handle >= first_named_handle && handle <= last_named_handle;
    operation_file = named ? handle_names[handle - first_named_handle] : current_file_name;
    operation_noted = operation;
}

void remember_handle_name(int16_t handle) {
    if (handle >= first_named_handle && handle <= last_named_handle)
        handle_names[handle - first_named_handle] = current_file_name;
}

// A seek that reports under the given operation name.
bool seek_reporting(int16_t handle, int32_t offset, int method, dos_operation operation) {
    uint32_t position = 0;
    int rc = host_file_seek(handle, offset, method, &position);
    if (rc) {
        dos_error_report(rc, operation);
        return false;
    }
    dos_last_position = position;
    return true;
}

}  // namespace

void init_retry_count() {
    std::string_view value = host_getenv("RETRY_COUNT");
    bool digits = !value.empty();
    int32_t n = 0;
    for (char c : value) {
        if (c < '0' || c > '9') { digits = false; break; }
        if (n < 10000) n = n * 10 + (c - '0');
    }
    if (!digits || n == 0) n = default_retry_count;
    retry_count = int16_t(n > 32767 ? 32767 : n);
}

void reset_dos_file() {
    init_retry_count();
    current_file_name.clear();
    for (auto& name : handle_names) name.clear();
    dos_last_error = 0;
    dos_write_short = false;
    dos_last_written = 0;
    dos_last_position = 0;
    operation_file.clear();
    operation_noted = -1;
    report_being_written = false;
}

cstr<100> last_file_operation() {
    cstr<100> text;
    if (operation_noted < 0) return text;
    text = "File [";
    text.append(operation_file);
    text.append("] during [");
    text.append(operation_names[operation_noted]);
    text.append("]");
    return text;
}

bool set_file_name(std::string_view name) {
    cstr<64> cut(name);
    int n = cut.size();
    while (n > 0 && cut.at1(n) <= 32) n--;
    cut.cut(n);
    current_file_name = cut;
    return !current_file_name.empty();
}

void write_report_line(std::string_view text) { support_hooks.report_line(text); }

cstr<20> dos_error_text(int error_code) {
    switch (error_code) {
    case 2: return cstr<20>("FILE NOT FOUND");
    case 3: return cstr<20>("DIR NOT FOUND");
    case 5: return cstr<20>("ACCESS DENIED");
    default: return cstr<20>(int_to_text(int16_t(error_code)));
    }
}

void dos_error_report(int error_code, dos_operation operation) {
    dos_last_error = error_code;
    cstr<255> line(" DOS error [");
    line.append(dos_error_text(error_code));
    line.append("] on file [");
    line.append(current_file_name);
    line.append("] during [");
    line.append(operation_names[operation]);
    line.append("]");
    // A report about writing the report target itself (a failing debug log) goes to the
    // local screen instead of into the target again, which would never end.
    if (report_being_written) {
        line.append("\r\n");
        support_hooks.local_write(line);
    } else {
        report_being_written = true;
        write_report_line(line);
        report_being_written = false;
    }
    host_log_line(line);
    support_hooks.show_console();
    pause_millis(report_pause_ms);
}

int16_t dos_open(std::string_view name, int mode) {
    for (int attempt = 1; attempt <= retry_count; attempt++) {
        if (!set_file_name(name)) return -1;
        int16_t handle = -1;
        note_operation(-1, op_open);
        int rc = host_file_open(current_file_name, mode, &handle);
        if (rc == 0) {
            remember_handle_name(handle);
            return handle;
        }
        if (rc == dos_file_not_found) {
            dos_last_error = rc;
            return -1;
        }
        dos_error_report(rc, op_open);
        if (rc == dos_path_not_found) return -1;
    }
    return -1;
}

int16_t dos_open_append(std::string_view name) {
    int16_t handle = dos_open(name, host_open_append);
    if (handle == -1) return -1;
    // Appended text replaces an old end-of-file mark: cut the file there (a write of no
    // bytes), under the lock so that no other node's line is cut with it.
    bool locked = host_file_lock(handle) == 0;
    uint32_t end = 0;
    if (host_file_seek(handle, 0, host_seek_end, &end) == 0) {
        seek_append_point(handle);
        if (dos_last_position < end) dos_write(handle, nullptr, 0);
    }
    if (locked) host_file_unlock(handle);
    return handle;
}

int16_t dos_create(std::string_view name) {
    if (!set_file_name(name)) return -1;
    int16_t handle = -1;
    note_operation(-1, op_creat);
    int rc = host_file_create(current_file_name, &handle);
    if (rc) {
        dos_error_report(rc, op_creat);
        return -1;
    }
    remember_handle_name(handle);
    return handle;
}

int32_t dos_read(int16_t handle, void* buffer, uint16_t count) {
    note_operation(handle, op_read);
    for (int attempt = 1; attempt <= retry_count; attempt++) {
        int32_t done = 0;
        int rc = host_file_read(handle, buffer, count, &done);
        if (rc == 0) return done;
        dos_error_report(rc, op_read);
        if (rc != dos_access_denied) return -1;
    }
    return -1;
}

void dos_write(int16_t handle, const void* buffer, uint16_t count) {
    note_operation(handle, op_write);
    int32_t done = 0;
    int rc = host_file_write(handle, buffer, count, &done);
    if (rc) {
        dos_error_report(rc, op_write);
        dos_last_written = 65535;
    } else {
        dos_last_written = uint16_t(done);
    }
    dos_write_short = dos_last_written != count;
}

bool dos_append(int16_t handle, std::string_view bytes) {
    uint32_t before = 0;
    bool measured = host_file_size(handle, &before) == 0;
    while (!bytes.empty()) {
        uint16_t count = uint16_t(bytes.size() < 65535 ? bytes.size() : 65535);
        dos_write(handle, bytes.data(), count);
        if (dos_write_short) {
            if (measured) host_file_truncate(handle, before);
            return false;
        }
        bytes.remove_prefix(count);
    }
    return true;
}

bool dos_append_locked(int16_t handle, std::string_view bytes) {
    bool locked = host_file_lock(handle) == 0;
    bool whole = dos_append(handle, bytes);
    if (locked) host_file_unlock(handle);
    return whole;
}

bool dos_seek(int16_t handle, int32_t offset, int method) {
    return seek_reporting(handle, offset, method, op_lseek);
}

bool dos_seek_record(int16_t handle, uint32_t record_number, uint16_t record_size, int method) {
    uint32_t offset = record_number * uint32_t(record_size);
    // A product beyond what a 32-bit seek can reach is no position in the file.
    if (record_size != 0 && (offset / record_size != record_number || offset > 0x7fffffffu)) {
        dos_error_report(dos_invalid_function, op_rseek);
        return false;
    }
    return seek_reporting(handle, int32_t(offset), method, op_rseek);
}

void dos_close(int16_t handle) { host_file_close(handle); }

void dos_delete(std::string_view name) {
    if (!set_file_name(name)) return;
    host_file_delete(current_file_name);
}

bool dos_exists(std::string_view name) {
    bool found = false;
    if (set_file_name(name)) host_file_exists(current_file_name, &found);
    if (caller.debug_wanted) {
        cstr<128> trace("dos_exists(");
        trace.append(current_file_name);
        trace.append(")? -> ");
        trace.append(found ? "TRUE" : "FALSE");
        write_report_line(trace);
    }
    return found;
}

int dos_rename(std::string_view from, std::string_view to) {
    cstr<64> source(from), destination(to);
    if (source.empty() || destination.empty()) return dos_file_not_found;
    set_file_name(from);
    return host_file_rename(source, destination);
}

replace_outcome dos_replace_file(std::string_view name, std::string_view bytes, uint16_t* asked) {
    *asked = 0;
    cstr<64> target(name);
    std::string beside(target.view());
    beside += ".tmp";
    if (target.size() != int(name.size()) || beside.size() > 64) {
        // A name the layer would cut could make the new file the old one itself.
        set_file_name(name);
        dos_error_report(dos_path_not_found, op_creat);
        return replace_not_created;
    }
    int16_t handle = dos_create(beside);
    if (handle == -1) {
        set_file_name(name);
        return replace_not_created;
    }
    dos_write_short = false;
    while (!bytes.empty()) {
        *asked = uint16_t(bytes.size() < 65535 ? bytes.size() : 65535);
        dos_write(handle, bytes.data(), *asked);
        if (dos_write_short) break;
        bytes.remove_prefix(*asked);
    }
    dos_close(handle);
    if (dos_write_short) {
        dos_delete(beside);
        set_file_name(name);
        return replace_write_short;
    }
    int rc = host_file_replace(beside, target);
    if (rc) {
        dos_delete(beside);
        set_file_name(name);
        dos_error_report(rc, op_write);
        dos_last_written = 65535;
        return replace_not_renamed;
    }
    set_file_name(name);
    return replace_done;
}

int32_t dos_file_size(int16_t handle) {
    uint32_t size = 0;
    note_operation(handle, op_lseek);  // DOS finds a file's size by a seek to its end
    if (host_file_size(handle, &size)) return -1;
    return int32_t(size);
}

void seek_append_point(int16_t handle) {
    dos_seek(handle, 0, dos_from_end);
    uint32_t size = dos_last_position;
    if (size == 0) return;
    uint32_t block = (size - 1) / append_block_size * append_block_size;
    dos_seek(handle, int32_t(block), dos_from_start);
    uint8_t buffer[append_block_size];
    int32_t n = dos_read(handle, buffer, append_block_size);
    for (int32_t i = 0; i < n; i++) {
        if (buffer[i] == ctrl_z) {
            dos_seek(handle, int32_t(block + uint32_t(i)), dos_from_start);
            return;
        }
    }
    dos_seek(handle, 0, dos_from_end);
}

void create_empty_file(std::string_view name) {
    int16_t handle = dos_create(name);
    if (handle != -1) dos_close(handle);
}

bool dos_lock_file(int16_t handle) {
    int rc = host_file_lock(handle);
    if (rc) {
        if (handle >= first_named_handle && handle <= last_named_handle)
            current_file_name = handle_names[handle - first_named_handle];
        dos_error_report(rc, op_lock);
        return false;
    }
    return true;
}

void dos_unlock_file(int16_t handle) { host_file_unlock(handle); }
