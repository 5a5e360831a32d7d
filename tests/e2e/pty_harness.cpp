// Pseudo-terminal harness for the end-to-end tests (test code: it may call POSIX freely).
#include "tests/e2e/pty_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {
// The steady clock keeps the deadlines below right even if the system time is changed during a
// wait.
long long now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
// Does one poll and at most one read of 4096 bytes, appending to p.seen. False covers a timeout,
// an error, a closed master and the end of output alike, so callers loop against their own
// deadline.
bool read_some(pty_process& p, int timeout_ms) {
    if (p.master_fd < 0) return false;
    pollfd pfd{p.master_fd, POLLIN, 0};
    int r = poll(&pfd, 1, timeout_ms);
    if (r <= 0) return false;
    char buf[4096];
    ssize_t n = read(p.master_fd, buf, sizeof buf);
    if (n <= 0) {
        // The door closed its end: nothing more will arrive; avoid spinning on POLLHUP.
        if (timeout_ms > 0) usleep(20000);
        return false;
    }
    p.seen.append(buf, size_t(n));
    return true;
}
}  // namespace

bool pty_spawn(pty_process& p, const spawn_options& o) {
    signal(SIGPIPE, SIG_IGN);
    int master = -1, slave = -1;
    winsize ws{};
    ws.ws_row = (unsigned short)o.rows;
    ws.ws_col = (unsigned short)o.cols;
    if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) return false;
    // The test's end is raw, so that every byte passes as sent.
    termios t{};
    // On Linux, settings made through the master apply to the slave, so the child starts with no
    // echo, line editing or CR/LF translation.
    tcgetattr(master, &t);
    cfmakeraw(&t);
    tcsetattr(master, TCSANOW, &t);
    std::string slave_path = ttyname(slave);
    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        // Only a session leader without a controlling terminal can acquire one, so this has to
        // come before TIOCSCTTY.
        setsid();
        if (o.slave_as_stdio) {
            ioctl(slave, TIOCSCTTY, 0);
            dup2(slave, 0);
            dup2(slave, 1);
            int err = open("/dev/null", O_WRONLY);
            dup2(err, 2);
        } else {
            int nul = open("/dev/null", O_RDWR);
            dup2(nul, 0);
            dup2(nul, 1);
            dup2(nul, 2);
        }
        // The guard matters when the slave already is descriptor 0, 1 or 2: closing it then would
        // undo the redirection above.
        if (slave > 2) close(slave);
        close(master);
        if (!o.cwd.empty() && chdir(o.cwd.c_str()) != 0) _exit(126);
        // The child gets just these variables and the caller's, not the test's environment. The
        // list must be complete before envp takes its pointers, since a later push_back could move
        // the strings.
        std::vector<std::string> env = {"PATH=/usr/bin:/bin", "HOME=/tmp", "TERM=xterm"};
        for (auto& e : o.env) env.push_back(e);
        if (!o.slave_env_name.empty()) env.push_back(o.slave_env_name + "=" + slave_path);
        std::vector<char*> envp, argv;
        for (auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        argv.push_back(const_cast<char*>(o.program.c_str()));
        for (auto& a : o.args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execve(o.program.c_str(), argv.data(), envp.data());
        // Reached only when execve fails. _exit skips the exit handlers and stdio buffers copied
        // from the test process.
        _exit(127);
    }
    // The door opens the slave by its path when it is not its standard input.
    close(slave);
    p.master_fd = master;
    p.pid = pid;
    return true;
}

// The search starts at p.mark and a match moves the mark past itself, so each prompt is consumed
// once: with "> a> " seen and the mark at 0, waiting for "> " sets it to 2, and waiting again sets
// it to 5. A timeout leaves the mark where it was.
bool pty_wait_for(pty_process& p, const std::string& text, int timeout_ms) {
    long long end = now_ms() + timeout_ms;
    for (;;) {
        size_t at = p.seen.find(text, p.mark);
        if (at != std::string::npos) {
            p.mark = at + text.size();
            return true;
        }
        long long left = end - now_ms();
        if (left <= 0) return false;
        read_some(p, int(left));
    }
}

// Reads for the whole period even when output arrives early, and leaves the mark alone, so a later
// wait can still match this text.
void pty_drain(pty_process& p, int ms) {
    long long end = now_ms() + ms;
    for (long long left = ms; left > 0; left = end - now_ms()) read_some(p, int(left));
}

void pty_send(pty_process& p, const std::string& bytes) {
    size_t off = 0;
    while (off < bytes.size() && p.master_fd >= 0) {
        // A write may take only part of the bytes; off carries on from there.
        ssize_t n = write(p.master_fd, bytes.data() + off, bytes.size() - off);
        if (n <= 0) break;
        off += size_t(n);
    }
}

// Closing the master hangs up the slave's terminal. The pid stays, so the child must still be
// reaped by pty_wait_exit or pty_kill.
void pty_hang_up(pty_process& p) {
    if (p.master_fd >= 0) close(p.master_fd);
    p.master_fd = -1;
}

int pty_wait_exit(pty_process& p, int timeout_ms) {
    if (p.pid < 0) return p.exit_code;
    long long end = now_ms() + timeout_ms;
    for (;;) {
        int status = 0;
        pid_t r = waitpid(p.pid, &status, WNOHANG);
        if (r == p.pid) {
            p.pid = -1;
            // Death by a signal is reported as shells do: SIGKILL, 9, gives 137.
            p.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            // Collect what the door wrote before it ended.
            while (read_some(p, 0)) {}
            return p.exit_code;
        }
        if (now_ms() > end) {
            pty_kill(p);
            return -1;
        }
        // Reading while waiting keeps the terminal's buffer from filling, which would block the
        // child in a write and stop it from ever exiting.
        if (!read_some(p, 50)) usleep(1000);
    }
}

// Can be called repeatedly: both fields become -1. The pid test also matters because kill with -1
// would signal every process the user may signal.
void pty_kill(pty_process& p) {
    if (p.pid > 0) {
        kill(p.pid, SIGKILL);
        int status;
        waitpid(p.pid, &status, 0);
        p.pid = -1;
    }
    if (p.master_fd >= 0) close(p.master_fd);
    p.master_fd = -1;
}

std::string make_temp_dir(const std::string& tag) {
    std::string templ = std::filesystem::temp_directory_path().string() + "/rz-" + tag + "-XXXXXX";
    // mkdtemp replaces the X's in place, so it needs a writable, null-terminated copy.
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back(0);
    char* d = mkdtemp(buf.data());
    return d ? std::string(d) : std::string();
}

// A file that can't be opened gives an empty string, the same as an empty file.
std::string read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

void write_file(const std::string& path, const std::string& data) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << data;
}

bool file_exists(const std::string& path) { return std::filesystem::exists(path); }

std::string copy_tree(const std::string& from, const std::string& to) {
    std::filesystem::copy(from, to, std::filesystem::copy_options::recursive |
                                        std::filesystem::copy_options::overwrite_existing);
    return to;
}
