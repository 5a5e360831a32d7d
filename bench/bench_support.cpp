// Lines, processes and scheduler figures for the benchmarks (bench code: it calls POSIX).
#include "bench/bench_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

// Sets up a caller's line, starts a program on it, reads its scheduler counters and takes it down
// again. An opened bench_line owns two descriptors until close_line(). Time limits and spans rest
// on now_seconds(), a monotonic clock, so only the difference between two of its values means
// anything. A process has to be stopped before its line is closed, because stop_processes() still
// reads the descriptors it is given.
double now_seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

bool open_pty_line(bench_line& line) {
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    if (openpty(&line.caller_fd, &line.door_fd, nullptr, nullptr, &ws) != 0) return false;
    termios raw{};
    tcgetattr(line.door_fd, &raw);
    // Raw mode turns off the terminal's own echo and newline translation. Otherwise a typed key
    // would come back without the program, and CR LF would reach the caller as CR CR LF.
    cfmakeraw(&raw);
    tcsetattr(line.door_fd, TCSANOW, &raw);
    fcntl(line.caller_fd, F_SETFD, FD_CLOEXEC);
    fcntl(line.door_fd, F_SETFD, FD_CLOEXEC);  // a child gets it only through dup2
    line.door_path = ttyname(line.door_fd);
    return true;
}

bool open_socket_line(bench_line& line) {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return false;
    line.caller_fd = fds[0];
    line.door_fd = fds[1];
    fcntl(line.caller_fd, F_SETFD, FD_CLOEXEC);
    fcntl(line.door_fd, F_SETFD, FD_CLOEXEC);
    line.door_path.clear();
    return true;
}

void close_line(bench_line& line) {
    if (line.caller_fd >= 0) close(line.caller_fd);
    if (line.door_fd >= 0) close(line.door_fd);
    // The descriptors go back to -1, so a second call closes nothing.
    line = bench_line();
}

pid_t start_process(const process_start& start) {
    std::vector<std::string> env = {"PATH=/usr/bin:/bin", "HOME=/tmp", "TERM=xterm"};
    for (const std::string& e : start.env) env.push_back(e);
    // These pointers borrow from start.argv and the local env, so neither may change between here
    // and execve().
    std::vector<char*> argv, envp;
    for (const std::string& a : start.argv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    pid_t pid = fork();
    if (pid != 0) return pid;
    setsid();
    int null_fd = open("/dev/null", O_RDWR);
    int io = start.stdio_fd >= 0 ? start.stdio_fd : null_fd;
    int err = start.stderr_path.empty() ? null_fd
                                        : open(start.stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // dup2() leaves close-on-exec off the copies, so fds 0 to 2 survive execve() while the bench's
    // own line descriptors close.
    dup2(io, 0);
    dup2(io, 1);
    dup2(err < 0 ? null_fd : err, 2);
    if (!start.cwd.empty() && chdir(start.cwd.c_str()) != 0) _exit(126);
    execve(argv[0], argv.data(), envp.data());
    std::perror("execve");
    // _exit() skips the flush of stdio buffers that the child copied from the bench, which would
    // print their text twice.
    _exit(127);
}

bool process_ended(pid_t pid) {
    int status = 0;
    // Zero means still running. An error, such as a child already reaped, also counts as ended.
    return waitpid(pid, &status, WNOHANG) != 0;
}

void stop_process(pid_t pid, const std::vector<int>& drain_fds, double seconds) {
    stop_processes({pid}, drain_fds, seconds);
}

void stop_processes(const std::vector<pid_t>& pids, const std::vector<int>& drain_fds, double seconds) {
    std::vector<pid_t> left;
    for (pid_t pid : pids)
        if (pid > 0 && kill(pid, SIGTERM) == 0) left.push_back(pid);
    // One deadline serves all the processes, so stopping many takes no longer than stopping one
    // slow one.
    double until = now_seconds() + seconds;
    std::vector<pollfd> polls;
    for (int fd : drain_fds) polls.push_back({fd, POLLIN, 0});
    while (!left.empty()) {
        std::erase_if(left, [](pid_t pid) { return process_ended(pid); });
        if (left.empty()) return;
        if (now_seconds() >= until) {
            for (pid_t pid : left) kill(pid, SIGKILL);
            for (pid_t pid : left) waitpid(pid, nullptr, 0);
            return;
        }
        if (polls.empty() || poll(polls.data(), polls.size(), 20) <= 0) {
            if (polls.empty()) usleep(20000);
            continue;
        }
        for (pollfd& p : polls) {
            char buf[65536];
            // poll() skips an entry with a negative fd: 7 becomes -8, and the extra 1 makes even
            // fd 0 negative.
            if (p.revents & POLLIN) (void)!read(p.fd, buf, sizeof buf);
            else if (p.revents) p.fd = -p.fd - 1;  // gone: stop asking for it
        }
    }
}

static bool add_schedstat(const std::string& path, sched_figures& f) {
    FILE* file = std::fopen(path.c_str(), "r");
    if (!file) return false;
    unsigned long long run_ns = 0, wait_ns = 0, runs = 0;
    int got = std::fscanf(file, "%llu %llu %llu", &run_ns, &wait_ns, &runs);
    std::fclose(file);
    // Nothing is added unless all three numbers were read, so a thread that ends meanwhile leaves
    // the sums whole.
    if (got != 3) return false;
    f.cpu_ns += run_ns;
    f.runs += runs;
    return true;
}

sched_figures sched_of(pid_t pid) {
    sched_figures f;
    std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    if (DIR* dir = opendir(tasks.c_str())) {
        while (dirent* e = readdir(dir))
            if (e->d_name[0] != '.') add_schedstat(tasks + "/" + e->d_name + "/schedstat", f);
        closedir(dir);
    }
    return f;
}

bool read_available(int fd, std::string& seen, int timeout_ms) {
    pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) return true;
    char buf[65536];
    ssize_t n = read(fd, buf, sizeof buf);
    // Zero is end of file; an error also means the end, except an interrupted read, which the
    // caller may repeat.
    if (n <= 0) return n < 0 && errno == EINTR;
    seen.append(buf, size_t(n));
    return true;
}

void send_all(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        // A failed write drops the rest without a report; the caller notices only by the missing
        // answer.
        if (n <= 0) return;
        done += size_t(n);
    }
}

std::string door_program() { return std::string(RZ_BIN_DIR) + "/rzdoor"; }
