// Running another program as a child: given arguments, added environment variables and
// working directory, every descriptor handed down, hang-up and terminate passed on to it.
// Also the directories a launcher needs: its own, a private scratch one, whole-tree removal.
#pragma once
#include <string>
#include <string_view>
#include <vector>

struct host_program_call {
    std::string program;                // a path, or a bare name looked up on PATH
    std::vector<std::string> args;      // without argv[0]
    std::vector<std::string> env;       // NAME=VALUE set over the inherited environment
    std::string cwd;                    // empty: the current directory
    // The child is sent SIGHUP (a hang-up) when this process dies, even by SIGKILL, so that
    // it never runs on without the program that started it.
    bool hang_up_when_parent_dies = false;
};

struct host_program_ops {
    // Starts the program, passes SIGHUP and SIGTERM that reach this process on to it, and
    // waits for it to end (the passing-on handlers stay installed afterwards, doing nothing
    // while no child runs). Returns its exit code, 128 + the signal's number when a signal
    // ended it, or -1 when it could not be started (errno text in *error).
    int (*run)(const host_program_call& call, std::string* error);
};
extern host_program_ops host_program;

// Puts back the real table.
void reset_host_program();

// Catches SIGHUP and SIGTERM from now on, before any child is started: one that arrives
// while no child runs is kept and passed to the next child as soon as it has started, so
// a launcher is never killed halfway through its preparations.
void host_program_catch_signals();
// The signal kept since no child ran (0: none).
int host_program_pending_signal();

// The directory of this process's own executable (empty when unknown).
std::string host_program_directory();
// The path of an executable file: `name` itself when it holds a slash, else the first
// match on PATH; empty when there is none.
std::string host_find_program(std::string_view name);
// True when the descriptor is open in this process.
bool host_descriptor_is_open(int fd);

// Makes a fresh directory only this user can enter, named prefix + random characters,
// under $TMPDIR (else /tmp). Empty string on failure (errno text in *error).
std::string host_make_private_directory(std::string_view prefix, std::string* error);
// Makes a directory and its parents when missing; false on failure (text in *error).
bool host_make_directories(std::string_view path, std::string* error);
// Removes a directory with everything in it; false when something stayed.
bool host_remove_tree(std::string_view path);
// The absolute, normalised form of a host path (symbolic links kept as they are).
std::string host_absolute_path(std::string_view path);
