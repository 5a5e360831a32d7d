// Host files behind DOS paths and handles: drive mapping (LINTEL_DRIVE_X), case-insensitive
// lookup, DOS-numbered handles, host errors as DOS error codes, and a fault seam for tests.
// Every operation returns a DOS error code (0 = success); results come back through pointers.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// DOS error codes the file layer reports or retries on.
enum : int {
    dos_ok = 0,
    dos_invalid_function = 1,
    dos_file_not_found = 2,
    dos_path_not_found = 3,
    dos_too_many_open_files = 4,
    dos_access_denied = 5,
    dos_invalid_handle = 6,
    dos_insufficient_memory = 8,
    dos_invalid_access = 12,
    dos_invalid_drive = 15,
    dos_write_protected = 19,
    dos_general_failure = 31,
    dos_sharing_violation = 32,
    dos_lock_violation = 33,
    dos_file_exists = 80,
};

// Open modes, as DOS numbers them, and the host's append mode: read and write, the file
// created when missing (never cut), every write placed at the end of the file at that moment.
enum : int { host_open_read = 0, host_open_write = 1, host_open_read_write = 2, host_open_append = 3 };
// Seek methods: from the start, from the current position, from the end.
enum : int { host_seek_start = 0, host_seek_current = 1, host_seek_end = 2 };

// The first handle number given to an opened file (0 to 4 are DOS's standard devices),
// and how many files can be open at once.
constexpr int host_first_handle = 5;
constexpr int host_max_handles = 40;

// The device table: the real defaults work on host files; tests may replace entries.
struct host_file_ops {
    int (*open)(std::string_view dos_path, int mode, int16_t* handle);
    int (*create)(std::string_view dos_path, int16_t* handle);
    int (*read)(int16_t handle, void* buffer, int32_t count, int32_t* done);
    int (*write)(int16_t handle, const void* buffer, int32_t count, int32_t* done);
    int (*seek)(int16_t handle, int32_t offset, int method, uint32_t* position);
    int (*close)(int16_t handle);
    int (*remove)(std::string_view dos_path);
    int (*rename)(std::string_view from, std::string_view to);
    int (*replace)(std::string_view from, std::string_view to);
    int (*exists)(std::string_view dos_path, bool* found);
    int (*size)(int16_t handle, uint32_t* size);
    int (*lock)(int16_t handle, bool exclusive_on);
    int (*current_directory)(std::string* dos_path);
    int (*truncate)(int16_t handle, uint32_t size);
};
extern host_file_ops host_files;

// Puts back the real defaults, closes every handle still open, clears faults.
void reset_host_files();

// The operations everyone calls: the fault seam first, then the table.
int host_file_open(std::string_view dos_path, int mode, int16_t* handle);
int host_file_create(std::string_view dos_path, int16_t* handle);
int host_file_read(int16_t handle, void* buffer, int32_t count, int32_t* done);
// A write of 0 bytes cuts the file at the current position, as DOS does.
int host_file_write(int16_t handle, const void* buffer, int32_t count, int32_t* done);
int host_file_seek(int16_t handle, int32_t offset, int method, uint32_t* position);
int host_file_close(int16_t handle);
int host_file_delete(std::string_view dos_path);
int host_file_rename(std::string_view from, std::string_view to);
// Renames from onto to, replacing an existing to in one step (a new file written beside
// the old one and put in its place). Same fault seam as host_file_rename.
int host_file_replace(std::string_view from, std::string_view to);
// A directory counts as existing. The error is 3 for an unmapped drive.
int host_file_exists(std::string_view dos_path, bool* found);
int host_file_size(int16_t handle, uint32_t* size);
// Cuts the file (or lengthens it with zeros) to size bytes; the position is left alone.
int host_file_truncate(int16_t handle, uint32_t size);
// Advisory whole-file lock shared by every process on the host: waits at most
// host_lock_wait_ms for it, then answers dos_lock_violation.
int host_file_lock(int16_t handle);
int host_file_unlock(int16_t handle);
constexpr int host_lock_wait_ms = 10000;
// The current directory as the host names it (for messages and the start directory).
int host_current_directory(std::string* dos_path);

// The host path a DOS path stands for: drive letter mapped, both separators, every
// existing component found case-insensitively (exact match first), missing components
// kept as written. Error 3 for an unmapped drive or a missing directory on the way.
int host_resolve_path(std::string_view dos_path, std::string* host_path);

// Creates a file that must not exist yet (dos_file_exists when it does), so that two
// processes racing for one name never both get it; owner_only gives it mode 0600 (a secret,
// readable by this user alone). Same fault seam as host_file_create.
int host_file_create_new(std::string_view dos_path, bool owner_only, int16_t* handle);
// The names of the regular files in a directory, sorted bytewise; the DOS error code
// (3 when the directory is missing).
int host_list_files(std::string_view dos_dir, std::vector<std::string>* names);

// Fault seam: the nth call (1 = the next one) of the given kind fails with dos_error,
// once, or that call and every later one when for_good is set.
enum host_file_call : int {
    host_call_open, host_call_create, host_call_read, host_call_write, host_call_seek,
    host_call_close, host_call_delete, host_call_rename, host_call_exists, host_call_size,
    host_call_lock, host_call_truncate, host_call_kinds
};
void host_files_fail(host_file_call kind, int nth, int dos_error, bool for_good);
// The host calls below the table that tests fail: the nth stat() or readdir() of a path
// lookup (1 = the next one) fails once with the host errno, as on a 32-bit host without
// large-file support (EOVERFLOW) or a failing disk (EIO).
enum host_system_call : int { host_sys_stat, host_sys_readdir, host_sys_kinds };
void host_files_fail_system_call(host_system_call kind, int nth, int host_errno);
// A full disk: after this many more bytes, every write writes fewer bytes than asked
// (no error), as DOS does. Negative: no limit.
void host_files_limit_writes(int64_t bytes_left);
// How many calls of a kind reached the seam since the last reset (tests check retries).
int host_files_calls(host_file_call kind);
void host_files_clear_faults();
