// The process: exit through registered restore procedures, fatal signals and std::terminate
// handed to one run-time error handler, break keys ignored, hang-up and terminate remembered.
#pragma once
#include <cstdint>

struct host_process_ops {
    // Ends the process with the code (the real one calls exit; a test may replace it).
    void (*exit)(int code);
};
extern host_process_ops host_process;

// Puts back the real exit, forgets restore procedures and the run-time handler,
// clears the hang-up flag. Installed signal handlers stay.
void reset_host_process();

// Runs every restore procedure (last registered first, each once), then ends the process.
[[noreturn]] void host_exit(int code);
// Runs the restore procedures now without exiting (each runs once per process).
void host_run_restores();
// A procedure that puts a device back as it was found (terminal, serial line).
void host_add_restore(void (*restore)());

// Run-time error numbers given to the handler.
enum : int {
    host_error_division = 200,     // SIGFPE
    host_error_invalid_pointer = 204,  // SIGABRT (failed check, heap corruption)
    host_error_protection = 216,   // SIGSEGV, SIGBUS
    host_error_illegal = 217,      // SIGILL and std::terminate
};
// The handler for a run-time error: its number and the address of the faulting
// instruction (0 when unknown). When it returns, the process ends with code 99.
void host_set_runtime_error_handler(void (*handler)(int error_number, uint64_t address));
// Installs the fatal-signal and terminate handlers, ignores SIGPIPE and SIGXFSZ, and catches
// SIGHUP and SIGTERM (no SA_RESTART, so a blocked poll() wakes).
void host_install_signal_handlers();
// Local Ctrl-C, Ctrl-\ and Ctrl-Z do not end or stop the program.
void host_ignore_break_keys();
// SIGHUP or SIGTERM arrived: the caller is gone or the door must end.
bool host_hangup_signalled();
// Raises the hang-up flag as the signal would (tests).
void host_signal_hangup_for_test();
