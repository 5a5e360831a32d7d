// Host files behind DOS paths: the path resolver, the DOS-numbered handle table over host
// descriptors, host errors as DOS codes, and the fault seam in front of the device table.
#include "platform/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/host_clock.h"
#include "platform/host_env.h"

// Built with 64-bit offsets on every target (CMake sets them on 32-bit ones): otherwise
// stat() and readdir() fail with EOVERFLOW on large filesystems.
static_assert(sizeof(off_t) == 8 && sizeof(ino_t) == 8, "build with _FILE_OFFSET_BITS=64");

namespace {

// Host descriptors behind DOS handles host_first_handle and up; -1 = free.
int handle_fds[host_max_handles];
bool handles_ready = false;

void prepare_handles() {
    if (handles_ready) return;
    for (int& fd : handle_fds) fd = -1;
    handles_ready = true;
}

int fd_of(int16_t handle) {
    prepare_handles();
    int i = handle - host_first_handle;
    if (i < 0 || i >= host_max_handles) return -1;
    return handle_fds[i];
}

int dos_code_of(int host_errno) {
    switch (host_errno) {
    case ENOENT: return dos_file_not_found;
    case ENOTDIR: return dos_path_not_found;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EEXIST:
    case ENOTEMPTY:
    case EXDEV: return dos_access_denied;
    case EROFS: return dos_write_protected;
    case EMFILE:
    case ENFILE: return dos_too_many_open_files;
    case EBADF: return dos_invalid_handle;
    case ENOMEM: return dos_insufficient_memory;
    case EAGAIN:
    case EDEADLK: return dos_lock_violation;
    case ETXTBSY:
    case EBUSY: return dos_sharing_violation;
    case EINVAL: return dos_invalid_access;
    case ENAMETOOLONG: return dos_path_not_found;
    // A disk that fails, and a file whose inode number, size or date the host's stat() or
    // readdir() cannot represent (only without 64-bit offsets and time).
    case EIO:
    case EOVERFLOW:
    default: return dos_general_failure;
    }
}

bool is_separator(char c) { return c == '\\' || c == '/'; }

char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }

bool same_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++)
        if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
    return true;
}

// The host-call seam: the nth stat() or readdir() (1 = the next) fails with a host errno.
struct system_fault {
    int remaining = 0;
    int host_errno = 0;
};
system_fault system_faults[host_sys_kinds];

bool system_call_fails(host_system_call kind) {
    system_fault& f = system_faults[kind];
    if (f.remaining == 0 || --f.remaining > 0) return false;
    errno = f.host_errno;
    return true;
}

int stat_path(const std::string& path, struct stat* st) {
    if (system_call_fails(host_sys_stat)) return -1;
    return ::stat(path.c_str(), st);
}

// readdir() with its two endings told apart: nullptr and errno 0 at the end of the
// directory, nullptr and the errno on a failure.
struct dirent* read_entry(DIR* d) {
    if (system_call_fails(host_sys_readdir)) return nullptr;
    errno = 0;
    return ::readdir(d);
}

// What the host has at a path. Only ENOENT and ENOTDIR mean nothing is there; any other
// failure (no search right on the way, an I/O error, a value stat cannot represent) is
// reported, never taken for a missing file.
enum entry_kind { entry_missing, entry_file, entry_directory };

int look_at(const std::string& path, entry_kind* kind) {
    struct stat st;
    *kind = entry_missing;
    if (stat_path(path, &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return dos_ok;
        return dos_code_of(errno);
    }
    *kind = S_ISDIR(st.st_mode) ? entry_directory : entry_file;
    return dos_ok;
}

// The entry of directory dir named like component, in *found: the exact name when it
// exists, else the first (in byte order) that differs only in case; empty when there is
// none. A failure to read the directory is an error, not its end.
int find_entry(const std::string& dir, std::string_view component, std::string* found) {
    found->clear();
    std::string exact = dir;
    if (exact.empty() || exact.back() != '/') exact += '/';
    exact += component;
    entry_kind kind;
    if (int rc = look_at(exact, &kind)) return rc;
    if (kind != entry_missing) {
        *found = std::string(component);
        return dos_ok;
    }
    DIR* d = ::opendir(dir.empty() ? "/" : dir.c_str());
    if (!d) return errno == ENOENT ? dos_path_not_found : dos_code_of(errno);
    std::string best;
    struct dirent* e;
    while ((e = read_entry(d)) != nullptr) {
        std::string_view name(e->d_name);
        if (same_ignoring_case(name, component) && (best.empty() || name < best)) best = name;
    }
    int failure = errno;
    ::closedir(d);
    if (failure != 0) return dos_code_of(failure);
    *found = best;
    return dos_ok;
}

int resolve(std::string_view dos_path, std::string* host_path) {
    std::string base;
    std::string_view rest = dos_path;
    if (rest.size() >= 2 && rest[1] == ':' &&
        ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z'))) {
        char var[] = "LINTEL_DRIVE_X";
        var[sizeof var - 2] = ascii_upper(rest[0]);
        std::string_view root = host_getenv(var);
        if (root.empty()) return dos_path_not_found;
        base = std::string(root);
        rest.remove_prefix(2);
    } else if (!rest.empty() && is_separator(rest[0])) {
        base = "/";
    } else {
        base = ".";
    }
    // Walk the components; the last one may be missing (a file to create).
    std::string current = base;
    size_t i = 0;
    while (i < rest.size()) {
        while (i < rest.size() && is_separator(rest[i])) i++;
        if (i >= rest.size()) break;
        size_t j = i;
        while (j < rest.size() && !is_separator(rest[j])) j++;
        std::string_view component = rest.substr(i, j - i);
        bool last = true;
        for (size_t k = j; k < rest.size(); k++)
            if (!is_separator(rest[k])) { last = false; break; }
        entry_kind kind;
        if (int rc = look_at(current, &kind)) return rc;
        if (kind != entry_directory) return dos_path_not_found;
        std::string found;
        if (component == "." || component == "..") {
            found = std::string(component);
        } else if (int rc = find_entry(current, component, &found)) {
            return rc;
        }
        if (found.empty()) {
            if (!last) return dos_path_not_found;
            found = std::string(component);
        }
        if (current.empty() || current.back() != '/') current += '/';
        current += found;
        i = j;
    }
    *host_path = current;
    return dos_ok;
}

// Files only: a directory is access denied, as DOS refuses to open or delete one.
int refuse_directory(const std::string& path) {
    entry_kind kind;
    if (int rc = look_at(path, &kind)) return rc;
    return kind == entry_directory ? dos_access_denied : dos_ok;
}

int new_handle(int fd, int16_t* handle) {
    prepare_handles();
    for (int i = 0; i < host_max_handles; i++) {
        if (handle_fds[i] < 0) {
            handle_fds[i] = fd;
            *handle = int16_t(host_first_handle + i);
            return dos_ok;
        }
    }
    ::close(fd);
    return dos_too_many_open_files;
}

// The path failed to open with ENOENT: a missing directory on the way is error 3.
int missing_code(const std::string& host_path) {
    size_t slash = host_path.find_last_of('/');
    if (slash == std::string::npos) return dos_file_not_found;
    std::string dir = slash == 0 ? "/" : host_path.substr(0, slash);
    entry_kind kind;
    if (int rc = look_at(dir, &kind)) return rc;
    return kind == entry_directory ? dos_file_not_found : dos_path_not_found;
}

int real_open(std::string_view dos_path, int mode, int16_t* handle) {
    static const int flags_of_mode[4] = {O_RDONLY, O_WRONLY, O_RDWR, O_RDWR | O_CREAT | O_APPEND};
    if (mode < 0 || mode > host_open_append) return dos_invalid_access;
    std::string path;
    int rc = resolve(dos_path, &path);
    if (rc) return rc;
    if (int refused = refuse_directory(path)) return refused;
    int fd = ::open(path.c_str(), flags_of_mode[mode] | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) return errno == ENOENT ? missing_code(path) : dos_code_of(errno);
    return new_handle(fd, handle);
}

int real_create(std::string_view dos_path, int16_t* handle) {
    std::string path;
    int rc = resolve(dos_path, &path);
    if (rc) return rc;
    if (int refused = refuse_directory(path)) return refused;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) return errno == ENOENT ? missing_code(path) : dos_code_of(errno);
    return new_handle(fd, handle);
}

int real_read(int16_t handle, void* buffer, int32_t count, int32_t* done) {
    *done = 0;
    int fd = fd_of(handle);
    if (fd < 0) return dos_invalid_handle;
    int32_t total = 0;
    while (total < count) {
        ssize_t n = ::read(fd, static_cast<char*>(buffer) + total, size_t(count - total));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return dos_code_of(errno);
        if (n == 0) break;
        total += int32_t(n);
    }
    *done = total;
    return dos_ok;
}

int real_write(int16_t handle, const void* buffer, int32_t count, int32_t* done) {
    *done = 0;
    int fd = fd_of(handle);
    if (fd < 0) return dos_invalid_handle;
    if (count == 0) {
        off_t at = ::lseek(fd, 0, SEEK_CUR);
        if (at < 0 || ::ftruncate(fd, at) != 0) return dos_code_of(errno);
        return dos_ok;
    }
    int32_t total = 0;
    while (total < count) {
        ssize_t n = ::write(fd, static_cast<const char*>(buffer) + total, size_t(count - total));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // A full disk writes what it can without an error, as DOS does.
            if (errno == ENOSPC || errno == EFBIG || errno == EDQUOT) break;
            return dos_code_of(errno);
        }
        if (n == 0) break;
        total += int32_t(n);
    }
    *done = total;
    return dos_ok;
}

int real_seek(int16_t handle, int32_t offset, int method, uint32_t* position) {
    static const int whence_of_method[3] = {SEEK_SET, SEEK_CUR, SEEK_END};
    int fd = fd_of(handle);
    if (fd < 0) return dos_invalid_handle;
    if (method < 0 || method > 2) return dos_invalid_function;
    off_t at = ::lseek(fd, off_t(offset), whence_of_method[method]);
    if (at < 0) return errno == EINVAL ? dos_invalid_function : dos_code_of(errno);
    *position = uint32_t(at);
    return dos_ok;
}

int real_close(int16_t handle) {
    int fd = fd_of(handle);
    if (fd < 0) return dos_invalid_handle;
    handle_fds[handle - host_first_handle] = -1;
    ::close(fd);
    return dos_ok;
}

int real_remove(std::string_view dos_path) {
    std::string path;
    int rc = resolve(dos_path, &path);
    if (rc) return rc;
    if (int refused = refuse_directory(path)) return refused;
    if (::unlink(path.c_str()) != 0) return errno == ENOENT ? missing_code(path) : dos_code_of(errno);
    return dos_ok;
}

// Renames from to to; onto an existing file only when replacing (DOS refuses it), never onto
// a directory.
int rename_paths(std::string_view from, std::string_view to, bool replacing) {
    std::string from_path, to_path;
    int rc = resolve(from, &from_path);
    if (rc) return rc;
    rc = resolve(to, &to_path);
    if (rc) return rc;
    entry_kind from_kind, to_kind;
    if ((rc = look_at(from_path, &from_kind)) != 0 || (rc = look_at(to_path, &to_kind)) != 0) return rc;
    if (from_kind == entry_missing) return missing_code(from_path);
    if (replacing ? to_kind == entry_directory : to_kind != entry_missing) return dos_access_denied;
    if (::rename(from_path.c_str(), to_path.c_str()) != 0) return dos_code_of(errno);
    return dos_ok;
}

int real_rename(std::string_view from, std::string_view to) { return rename_paths(from, to, false); }

int real_replace(std::string_view from, std::string_view to) { return rename_paths(from, to, true); }

int real_exists(std::string_view dos_path, bool* found) {
    *found = false;
    std::string path;
    int rc = resolve(dos_path, &path);
    if (rc) return rc;
    entry_kind kind;
    if ((rc = look_at(path, &kind)) != 0) return rc;
    *found = kind != entry_missing;
    return dos_ok;
}

int real_size(int16_t handle, uint32_t* size) {
    int fd = fd_of(handle);
    if (fd < 0) return dos_invalid_handle;
    struct stat st;
    if (::fstat(fd, &st) != 0) return dos_code_of(errno);
    *size = uint32_t(st.st_size);
    return dos_ok;
}

int real_lock(int16_t handle, bool exclusive_on) {
    int fd = fd_of(handle);
    if (fd < 0) return dos_invalid_handle;
    if (!exclusive_on) return ::flock(fd, LOCK_UN) == 0 ? dos_ok : dos_code_of(errno);
    // Bounded wait: try, then sleep on the host clock between tries.
    int64_t waited = 0;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return dos_ok;
        if (errno != EWOULDBLOCK && errno != EINTR) return dos_code_of(errno);
        if (waited >= host_lock_wait_ms) return dos_lock_violation;
        host_sleep_ms(20);
        waited += 20;
    }
}

int real_truncate(int16_t handle, uint32_t size) {
    int fd = fd_of(handle);
    if (fd < 0) return dos_invalid_handle;
    while (::ftruncate(fd, off_t(size)) != 0) {
        if (errno != EINTR) return dos_code_of(errno);
    }
    return dos_ok;
}

int real_current_directory(std::string* dos_path) {
    char buffer[4096];
    if (!::getcwd(buffer, sizeof buffer)) return dos_code_of(errno);
    *dos_path = buffer;
    return dos_ok;
}

constexpr host_file_ops real_file_ops = {
    real_open, real_create, real_read, real_write, real_seek, real_close,
    real_remove, real_rename, real_replace, real_exists, real_size, real_lock, real_current_directory,
    real_truncate,
};

// The fault seam.
struct fault_plan {
    int remaining = 0;  // calls still to pass before the failure; 0 = no plan
    int dos_error = 0;
    bool for_good = false;
    bool failing = false;  // a for-good failure has started
};
fault_plan faults[host_call_kinds];
int call_counts[host_call_kinds];
int64_t write_budget = -1;

// The DOS error this call must fail with, or 0.
int injected(host_file_call kind) {
    call_counts[kind]++;
    fault_plan& plan = faults[kind];
    if (plan.failing) return plan.dos_error;
    if (plan.remaining == 0) return 0;
    if (--plan.remaining > 0) return 0;
    if (plan.for_good) plan.failing = true;
    return plan.dos_error;
}

}  // namespace

host_file_ops host_files = real_file_ops;

void host_files_clear_faults() {
    for (fault_plan& plan : faults) plan = fault_plan{};
    for (system_fault& f : system_faults) f = system_fault{};
    for (int& n : call_counts) n = 0;
    write_budget = -1;
}

void reset_host_files() {
    prepare_handles();
    for (int& fd : handle_fds) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    host_files = real_file_ops;
    host_files_clear_faults();
}

void host_files_fail(host_file_call kind, int nth, int dos_error, bool for_good) {
    if (kind < 0 || kind >= host_call_kinds) return;
    faults[kind] = fault_plan{nth < 1 ? 1 : nth, dos_error, for_good, false};
}

void host_files_fail_system_call(host_system_call kind, int nth, int host_errno) {
    if (kind < 0 || kind >= host_sys_kinds) return;
    system_faults[kind] = system_fault{nth < 1 ? 1 : nth, host_errno};
}

void host_files_limit_writes(int64_t bytes_left) { write_budget = bytes_left; }

int host_files_calls(host_file_call kind) {
    return (kind >= 0 && kind < host_call_kinds) ? call_counts[kind] : 0;
}

int host_file_open(std::string_view dos_path, int mode, int16_t* handle) {
    *handle = -1;
    if (int e = injected(host_call_open)) return e;
    return host_files.open(dos_path, mode, handle);
}

int host_file_create(std::string_view dos_path, int16_t* handle) {
    *handle = -1;
    if (int e = injected(host_call_create)) return e;
    return host_files.create(dos_path, handle);
}

int host_file_read(int16_t handle, void* buffer, int32_t count, int32_t* done) {
    *done = 0;
    if (int e = injected(host_call_read)) return e;
    return host_files.read(handle, buffer, count, done);
}

int host_file_write(int16_t handle, const void* buffer, int32_t count, int32_t* done) {
    *done = 0;
    if (int e = injected(host_call_write)) return e;
    int32_t asked = count;
    if (write_budget >= 0 && asked > write_budget) asked = int32_t(write_budget);
    int rc = host_files.write(handle, buffer, asked, done);
    if (write_budget >= 0) write_budget -= *done;
    return rc;
}

int host_file_seek(int16_t handle, int32_t offset, int method, uint32_t* position) {
    if (int e = injected(host_call_seek)) return e;
    uint32_t ignored = 0;
    return host_files.seek(handle, offset, method, position ? position : &ignored);
}

int host_file_close(int16_t handle) {
    if (int e = injected(host_call_close)) {
        host_files.close(handle);
        return e;
    }
    return host_files.close(handle);
}

int host_file_delete(std::string_view dos_path) {
    if (int e = injected(host_call_delete)) return e;
    return host_files.remove(dos_path);
}

int host_file_rename(std::string_view from, std::string_view to) {
    if (int e = injected(host_call_rename)) return e;
    return host_files.rename(from, to);
}

int host_file_replace(std::string_view from, std::string_view to) {
    if (int e = injected(host_call_rename)) return e;
    return host_files.replace(from, to);
}

int host_file_exists(std::string_view dos_path, bool* found) {
    *found = false;
    if (int e = injected(host_call_exists)) return e;
    return host_files.exists(dos_path, found);
}

int host_file_size(int16_t handle, uint32_t* size) {
    *size = 0;
    if (int e = injected(host_call_size)) return e;
    return host_files.size(handle, size);
}

int host_file_truncate(int16_t handle, uint32_t size) {
    if (int e = injected(host_call_truncate)) return e;
    return host_files.truncate(handle, size);
}

int host_file_lock(int16_t handle) {
    if (int e = injected(host_call_lock)) return e;
    return host_files.lock(handle, true);
}

int host_file_unlock(int16_t handle) { return host_files.lock(handle, false); }

int host_current_directory(std::string* dos_path) { return host_files.current_directory(dos_path); }

int host_resolve_path(std::string_view dos_path, std::string* host_path) {
    return resolve(dos_path, host_path);
}

int host_file_create_new(std::string_view dos_path, bool owner_only, int16_t* handle) {
    *handle = -1;
    if (int e = injected(host_call_create)) return e;
    std::string path;
    int rc = resolve(dos_path, &path);
    if (rc) return rc;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, owner_only ? 0600 : 0666);
    if (fd < 0) {
        if (errno == EEXIST) return dos_file_exists;
        return errno == ENOENT ? missing_code(path) : dos_code_of(errno);
    }
    return new_handle(fd, handle);
}

int host_list_files(std::string_view dos_dir, std::vector<std::string>* names) {
    names->clear();
    std::string path;
    int rc = resolve(dos_dir, &path);
    if (rc) return rc;
    DIR* dir = ::opendir(path.c_str());
    if (!dir) return errno == ENOENT ? dos_path_not_found : dos_code_of(errno);
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat st;
        if (::stat((path + "/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) names->push_back(name);
    }
    ::closedir(dir);
    std::sort(names->begin(), names->end());
    return dos_ok;
}
