// Host file access of the sysop tools: whole reads, writes at an offset, replacing writes
// whole or piece by piece.
#include "tools/common/tool_files.h"

#include <cstdint>

#include "platform/host_files.h"

int tool_read_file(std::string_view path, std::string& data) {
    data.clear();
    int16_t handle = -1;
    int rc = host_file_open(path, host_open_read, &handle);
    if (rc) return rc;
    char block[4096];
    for (;;) {
        int32_t done = 0;
        rc = host_file_read(handle, block, sizeof block, &done);
        if (rc || done <= 0) break;
        data.append(block, size_t(done));
    }
    host_file_close(handle);
    return rc;
}

// Writes all of data at the handle's position; a short write (a full disk) is an error.
static int write_all(int16_t handle, std::string_view data) {
    size_t pos = 0;
    while (pos < data.size()) {
        int32_t chunk = int32_t(data.size() - pos < 32768 ? data.size() - pos : 32768);
        int32_t done = 0;
        int rc = host_file_write(handle, data.data() + pos, chunk, &done);
        if (rc) return rc;
        if (done != chunk) return dos_general_failure;
        pos += size_t(done);
    }
    return dos_ok;
}

int tool_begin_replace(std::string_view path, tool_new_file& file) {
    file.path = path;
    file.handle = -1;
    return host_file_create(file.path + ".tmp", &file.handle);
}

int tool_write_more(tool_new_file& file, std::string_view data) { return write_all(file.handle, data); }

int tool_finish_replace(tool_new_file& file) {
    std::string new_path = file.path + ".tmp";
    int rc = host_file_close(file.handle);
    file.handle = -1;
    if (!rc) rc = host_file_replace(new_path, file.path);
    if (rc) host_file_delete(new_path);
    return rc;
}

void tool_drop_replace(tool_new_file& file) {
    if (file.handle != -1) host_file_close(file.handle);
    file.handle = -1;
    host_file_delete(file.path + ".tmp");
}

int tool_replace_file(std::string_view path, std::string_view data) {
    tool_new_file file;
    int rc = tool_begin_replace(path, file);
    if (rc) return rc;
    rc = tool_write_more(file, data);
    if (rc) {
        tool_drop_replace(file);
        return rc;
    }
    return tool_finish_replace(file);
}

int tool_write_at(std::string_view path, uint32_t offset, std::string_view data) {
    int16_t handle = -1;
    int rc = host_file_open(path, host_open_read_write, &handle);
    if (rc) return rc;
    uint32_t size = 0, position = 0;
    rc = host_file_size(handle, &size);
    if (!rc) rc = host_file_seek(handle, int32_t(offset), host_seek_start, &position);
    if (!rc) {
        rc = write_all(handle, data);
        // A write cut short leaves nothing of it for the next append to follow.
        if (rc) host_file_truncate(handle, size);
    }
    int close_rc = host_file_close(handle);
    return rc ? rc : close_rc;
}

static const struct {
    int code;
    const char* text;
} error_texts[] = {
    {dos_file_not_found, "file not found"},
    {dos_path_not_found, "path not found"},
    {dos_access_denied, "access denied"},
    {dos_write_protected, "disk write-protected"},
    {dos_general_failure, "write failed; the disk may be full"},
    {dos_sharing_violation, "file in use"},
    {dos_lock_violation, "file locked"},
};

std::string tool_error_text(int dos_error) {
    for (const auto& entry : error_texts)
        if (entry.code == dos_error) return entry.text;
    return "DOS error " + std::to_string(dos_error);
}
