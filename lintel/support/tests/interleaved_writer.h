// Two writers on one file, interleaved at a chosen host file call: when the writer under
// test makes its nth call outside a lock, another process (a real fork) runs its whole
// write before that call goes ahead. Run for every n, this tries each interleaving.
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include "platform/host_files.h"

namespace interleaved_writer {

inline host_file_ops real_ops;
inline int calls = 0;
inline int other_at = 0;  // the call before which the other writer runs; 0 = none
inline int locks_held = 0;
inline void (*other_writer)() = nullptr;

// Runs the other writer in a child process and waits for it.
inline void maybe_run_other() {
    if (locks_held > 0) return;  // another node would wait for the lock: nothing to try here
    if (++calls != other_at || !other_writer) return;
    pid_t child = ::fork();
    if (child == 0) {
        reset_host_files();  // the child's copies of the handles go; the parent keeps its own
        other_writer();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
}

inline int open(std::string_view p, int mode, int16_t* h) { maybe_run_other(); return real_ops.open(p, mode, h); }
inline int create(std::string_view p, int16_t* h) { maybe_run_other(); return real_ops.create(p, h); }
inline int exists(std::string_view p, bool* found) { maybe_run_other(); return real_ops.exists(p, found); }
inline int seek(int16_t h, int32_t offset, int method, uint32_t* position) {
    maybe_run_other();
    return real_ops.seek(h, offset, method, position);
}
inline int read(int16_t h, void* b, int32_t n, int32_t* done) { maybe_run_other(); return real_ops.read(h, b, n, done); }
inline int write(int16_t h, const void* b, int32_t n, int32_t* done) {
    maybe_run_other();
    return real_ops.write(h, b, n, done);
}
inline int size(int16_t h, uint32_t* s) { maybe_run_other(); return real_ops.size(h, s); }
inline int lock(int16_t h, bool on) {
    if (!on) locks_held--;
    else maybe_run_other();
    int rc = real_ops.lock(h, on);
    if (on && rc == 0) locks_held++;
    return rc;
}

// Puts the wrappers in front of the real table; the other writer runs before call n.
inline void interleave_at(int n, void (*writer)()) {
    reset_host_files();
    real_ops = host_files;
    calls = 0;
    other_at = n;
    locks_held = 0;
    other_writer = writer;
    host_files.open = open;
    host_files.create = create;
    host_files.exists = exists;
    host_files.seek = seek;
    host_files.read = read;
    host_files.write = write;
    host_files.size = size;
    host_files.lock = lock;
}

// How many calls outside a lock the last run made (run once with n = 0 to learn how many).
inline int calls_made() { return calls; }

}  // namespace interleaved_writer
