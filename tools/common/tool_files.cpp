// Host file access of the sysop tools: whole reads, writes at an offset, replacing writes.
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

int tool_replace_file(std::string_view path, std::string_view data) {
    std::string new_path = std::string(path) + ".tmp";
    int16_t handle = -1;
    int rc = host_file_create(new_path, &handle);
    if (rc) return rc;
    rc = write_all(handle, data);
    int close_rc = host_file_close(handle);
    if (!rc) rc = close_rc;
    if (!rc) rc = host_file_replace(new_path, path);
    if (rc) host_file_delete(new_path);
    return rc;
}

int tool_write_at(std::string_view path, uint32_t offset, std::string_view data) {
    int16_t handle = -1;
    int rc = host_file_open(path, host_open_read_write, &handle);
    if (rc) return rc;
    uint32_t position = 0;
    rc = host_file_seek(handle, int32_t(offset), host_seek_start, &position);
    if (!rc) rc = write_all(handle, data);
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
