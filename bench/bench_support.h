// What the benchmarks share: the caller's line as a pty or a socket pair, a program started
// on it with a clean environment, its output read and counted, its CPU read from /proc.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

double now_seconds();

// The caller's line: the bench reads and types on caller_fd; the program under test gets
// door_fd (the slave of a pty, or the other socket) or opens door_path.
struct bench_line {
    int caller_fd = -1;
    int door_fd = -1;
    std::string door_path;  // the slave's path; empty for a socket
};
// Both ends raw, so every byte passes as sent; 25 rows by 80 columns.
bool open_pty_line(bench_line& line);
bool open_socket_line(bench_line& line);
void close_line(bench_line& line);

struct process_start {
    std::vector<std::string> argv;  // argv[0] is the full path
    std::vector<std::string> env;   // NAME=VALUE added to PATH, HOME and TERM
    std::string cwd;
    int stdio_fd = -1;              // as fds 0 and 1; else /dev/null
    std::string stderr_path;        // else /dev/null
};
// Forks and execs in a new session; returns the pid, or -1.
pid_t start_process(const process_start& start);
// True once the process has ended (it is then reaped).
bool process_ended(pid_t pid);
// SIGTERM, then SIGKILL after `seconds`; the given fds are read meanwhile, so a process
// writing its last output never blocks on a full line.
void stop_process(pid_t pid, const std::vector<int>& drain_fds, double seconds);
void stop_processes(const std::vector<pid_t>& pids, const std::vector<int>& drain_fds, double seconds);

// The scheduler's figures of a process, summed over its threads: CPU time in nanoseconds
// and the number of times it was put on a CPU (each a wake-up for a process that sleeps).
struct sched_figures {
    unsigned long long cpu_ns = 0;
    unsigned long long runs = 0;
};
sched_figures sched_of(pid_t pid);

// Reads what fd has within timeout_ms (0: only what is there now) and appends it.
// Returns false once the other end is gone.
bool read_available(int fd, std::string& seen, int timeout_ms);
void send_all(int fd, const std::string& bytes);

std::string door_program();
