// Runs the real programs on pseudo-terminals, as a caller or sysop at a terminal would:
// start, wait for a text (with a time limit), type, hang up, collect the exit code.
#pragma once
#include <string>
#include <vector>

struct pty_process {
    int pid = -1;
    int master_fd = -1;       // the terminal the test plays on
    std::string seen;         // everything read from the master so far
    size_t mark = 0;          // wait_for searches from here; moves past each match
    int exit_code = -1;
};

struct spawn_options {
    std::string program;                  // full path
    std::vector<std::string> args;        // without argv[0]
    std::vector<std::string> env;         // NAME=VALUE added to a clean environment
    std::string cwd;
    bool slave_as_stdio = true;           // the pty is the child's stdin/stdout/stderr
    std::string slave_env_name;           // if set, the slave's path is passed as NAME=path
    int rows = 25, cols = 80;
};

bool pty_spawn(pty_process& p, const spawn_options& o);
// Reads until `text` appears after the mark, or the time limit passes. Moves the mark.
bool pty_wait_for(pty_process& p, const std::string& text, int timeout_ms = 10000);
// Reads whatever arrives for the given time (used only to drain, never to pace).
void pty_drain(pty_process& p, int ms);
void pty_send(pty_process& p, const std::string& bytes);
// Closes the test's end of the line: the door sees the caller hang up.
void pty_hang_up(pty_process& p);
// Waits for the child to end; returns its exit code, or -1 on time-out (the child is killed).
int pty_wait_exit(pty_process& p, int timeout_ms = 15000);
void pty_kill(pty_process& p);

// Test directories and files.
std::string make_temp_dir(const std::string& tag);
std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& data);
bool file_exists(const std::string& path);
std::string copy_tree(const std::string& from, const std::string& to);
