// Host file steps of the league's commands, on the platform's file layer.
#include "tools/rzleague/league_files.h"

#include <charconv>

#include "platform/host_files.h"
#include "platform/host_program.h"
#include "tools/common/tool_files.h"

bool take_league_lock(league_lock& lock, std::string& error) {
    int rc = host_file_open(league_lock_name, host_open_append, &lock.handle);
    if (!rc) {
        rc = host_file_lock(lock.handle);
        if (rc) {
            host_file_close(lock.handle);
            lock.handle = -1;
        }
    }
    if (rc) error = std::string(league_lock_name) + ": " + tool_error_text(rc);
    return !rc;
}

void drop_league_lock(league_lock& lock) {
    if (lock.handle == -1) return;
    host_file_unlock(lock.handle);
    host_file_close(lock.handle);
    lock.handle = -1;
}

int read_file_capped(std::string_view path, uint32_t max_size, std::string& data, bool* too_large) {
    data.clear();
    *too_large = false;
    int16_t handle = -1;
    int rc = host_file_open(path, host_open_read, &handle);
    if (rc) return rc;
    uint32_t size = 0;
    rc = host_file_size(handle, &size);
    if (!rc && size > max_size) *too_large = true;
    if (!rc && !*too_large) {
        // One byte more than the size, so that a file still growing shows as longer.
        data.resize(size_t(size) + 1);
        int32_t done = 0;
        rc = host_file_read(handle, data.data(), int32_t(size + 1), &done);
        data.resize(rc ? 0 : size_t(done));
        if (!rc && data.size() > max_size) *too_large = true;
    }
    host_file_close(handle);
    return rc;
}

std::string_view file_name_of(std::string_view path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

int move_into(std::string_view path, std::string_view dir, std::string* moved_to) {
    std::string error;
    if (!host_make_directories(dir, &error)) return dos_path_not_found;
    std::string base = std::string(dir) + "/" + std::string(file_name_of(path));
    for (int n = 0; n < 1000; n++) {
        std::string target = n ? base + "." + std::to_string(n) : base;
        bool found = false;
        int rc = host_file_exists(target, &found);
        if (rc) return rc;
        if (found) continue;
        rc = host_file_rename(path, target);
        if (!rc) *moved_to = target;
        return rc;
    }
    return dos_file_exists;
}

bool read_last_sequence(uint64_t& sequence, std::string& error) {
    sequence = 0;
    std::string text;
    int rc = tool_read_file(league_sequence_name, text);
    if (rc == dos_file_not_found) return true;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), sequence);
    if (rc || ec != std::errc() || end != text.data() + text.size()) {
        error = std::string(league_sequence_name) + (rc ? ": " + tool_error_text(rc) : ": holds no sequence number");
        return false;
    }
    return true;
}

int write_last_sequence(uint64_t sequence) {
    return tool_replace_file(league_sequence_name, std::to_string(sequence) + "\n");
}
