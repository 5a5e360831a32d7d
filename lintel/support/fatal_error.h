// The ways onto the kit's fatal-error road (control's fatal_road.h: the error log $door.err,
// the caller and the sysop told, the call logged, the port closed, exit code 99). Also the
// run-time error report.
#pragma once
#include <cstdint>
#include <string_view>

#include "lintel/support/counted_string.h"

// The error log, in the current directory.
constexpr std::string_view error_log_name = "$door.err";
constexpr int fatal_exit_code = 99;

[[noreturn]] void fatal_error(std::string_view text);
// Two bells and a line end on the local screen, then fatal_error("Error: " + text cut to 128).
[[noreturn]] void error_exit(std::string_view text);
// "[code] Can't open: " + current_file_name. The codes name the file that did not open.
[[noreturn]] void cant_open_error(uint16_t code);
constexpr uint16_t pcboard_dat_open_error = 108;       // PCBOARD.DAT
constexpr uint16_t pcboard_sys_create_error = 112;     // PCBOARD.SYS written at close-down
constexpr uint16_t security_list_open_error = 701;     // the file security list
constexpr uint16_t pcboard_sys_open_error = 9990;      // PCBOARD.SYS read at start-up
constexpr uint16_t record_write_open_error = 9998;     // a record file opened to write (USERS)
constexpr uint16_t record_read_open_error = 9999;      // a record file opened to read (USERS)
constexpr uint16_t config_file_open_error = 10000;     // the door's configuration file
// The run-time error road: "Runtime error: N PC=SSSS:OOOO" through fatal_error.
[[noreturn]] void runtime_error_exit(int error_number, uint64_t address);
// The report text of a run-time error (the address kept to 32 bits: segment then offset).
cstr<64> runtime_error_text(int error_number, uint64_t address);
// Hands fatal signals and std::terminate of the host to runtime_error_exit.
void install_runtime_error_handler();
