// The kit's DOS file layer: retried opens and reads, one report line and a pause for every
// DOS failure, and the name behind each handle. Handles are 16-bit; -1 means failure.
#pragma once
#include <cstdint>
#include <string_view>

#include "lintel/support/counted_string.h"

// Attempts dos_open and dos_read make: RETRY_COUNT at program start, else 5.
extern int16_t retry_count;
// The file of the last open, create, delete or existence test, as reports name it.
extern cstr<64> current_file_name;
// Names the handles 2 to 10 were opened or created with.
constexpr int first_named_handle = 2;
constexpr int last_named_handle = 10;
extern cstr<64> handle_names[last_named_handle - first_named_handle + 1];
// The DOS error code of the last report.
extern int dos_last_error;
// Set by every dos_write: fewer bytes were written than asked.
extern bool dos_write_short;
// Bytes the last dos_write wrote (65535 after an error).
extern uint16_t dos_last_written;
// The position the last seek reached.
extern uint32_t dos_last_position;

// Operation names used in reports.
enum dos_operation : int { op_open, op_creat, op_read, op_write, op_rseek, op_lseek, op_lock };

// Open modes and seek methods.
enum : int { dos_mode_read = 0, dos_mode_write = 1, dos_mode_read_write = 2 };
enum : int { dos_from_start = 0, dos_from_end = 2 };

// The file and the operation of the last open, create, read, write or size query, as the
// report of an I/O error names them: "File [NAME] during [WRITE]"; empty before any.
cstr<100> last_file_operation();

// Program-start set-up: retry_count from RETRY_COUNT; names, flags and last error cleared.
void reset_dos_file();
// retry_count from the environment ("RETRY_COUNT" decimal; absent, 0 or no number: 5).
void init_retry_count();

// Cuts the name to 64, drops trailing codes up to 32; false when nothing is left.
bool set_file_name(std::string_view name);

int16_t dos_open(std::string_view name, int mode);
int16_t dos_create(std::string_view name);
// Opens for appending in the host's append mode: created when missing, never cut, every
// write lands at the end of the file as it is then, so writers on other nodes never write
// over each other. An old end-of-file mark (Ctrl-Z) is cut off under the file's lock first.
// Retried and reported (OPEN) as dos_open.
int16_t dos_open_append(std::string_view name);
// Writes bytes at the end of a file opened by dos_open_append, in writes of at most 65535
// bytes; call it holding the file's lock. A failed or short write is reported as dos_write
// reports it and cuts the file back to its length before, so that nothing of the bytes stays
// for the next append to be glued onto. True when every byte was written.
bool dos_append(int16_t handle, std::string_view bytes);
// dos_append under the file's lock, taken here without a report (when it cannot be had in
// the bounded wait, the bytes go as a lone node's would).
bool dos_append_locked(int16_t handle, std::string_view bytes);
// Bytes read (fewer at the end of the file), or -1.
int32_t dos_read(int16_t handle, void* buffer, uint16_t count);
void dos_write(int16_t handle, const void* buffer, uint16_t count);
// Both seeks report a failure and answer false; the position is then unknown, and nothing
// may be read or written on the handle as if it had moved.
bool dos_seek(int16_t handle, int32_t offset, int method);
bool dos_seek_record(int16_t handle, uint32_t record_number, uint16_t record_size, int method);
void dos_close(int16_t handle);
void dos_delete(std::string_view name);
bool dos_exists(std::string_view name);
// Renames a file; the DOS error code (0 = success), reported under no operation.
int dos_rename(std::string_view from, std::string_view to);
// Writes bytes as the whole new content of name: into name + ".tmp" beside it first, then
// renamed onto name in one step, so that a failure leaves the old file whole (the new one is
// removed). Each failure is reported (CREAT, WRITE; a failed rename as WRITE). After a short
// write, dos_last_written and the count asked (at most 65535 per write) tell how short.
enum replace_outcome : int { replace_done, replace_not_created, replace_write_short, replace_not_renamed };
replace_outcome dos_replace_file(std::string_view name, std::string_view bytes, uint16_t* asked);
// The file's size in bytes, or -1 (the position is left where it was).
int32_t dos_file_size(int16_t handle);
// Places the position on the old end-of-file mark (Ctrl-Z) of the last block, else the end.
void seek_append_point(int16_t handle);
void create_empty_file(std::string_view name);

// Exclusive advisory lock of the whole file for nodes sharing it; waits a bounded time.
// True when held. A failure is reported (operation LOCK) and gives false.
bool dos_lock_file(int16_t handle);
void dos_unlock_file(int16_t handle);

// Reports the DOS error code for the operation in the one fixed line, then pauses 3 s.
// The line also goes to the host's log (standard error).
void dos_error_report(int error_code, dos_operation operation);
// One line to the report target: the debug log while it is open, else the local screen.
void write_report_line(std::string_view text);
// The report text of a code: FILE NOT FOUND, DIR NOT FOUND, ACCESS DENIED or the number.
cstr<20> dos_error_text(int error_code);
