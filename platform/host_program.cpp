// Child programs started with fork and exec, waited for with SIGHUP and SIGTERM passed on;
// a close-on-exec pipe tells an exec that failed from a program that ran.
#include "platform/host_program.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/host_env.h"
#include "platform/host_line.h"

namespace {

// The running child, for the forwarding handler (0: none).
volatile sig_atomic_t child_pid = 0;
// A hang-up or terminate that arrived while no child ran: passed to the next one.
volatile sig_atomic_t pending_signal = 0;

void forward_signal(int sig) {
    pid_t pid = child_pid;
    if (pid > 0) {
        kill(pid, sig);
    } else {
        pending_signal = sig;
    }
}

void install_forwarding() {
    struct sigaction forward {};
    forward.sa_handler = forward_signal;
    sigemptyset(&forward.sa_mask);
    sigaction(SIGHUP, &forward, nullptr);
    sigaction(SIGTERM, &forward, nullptr);
}

int real_run(const host_program_call& call, std::string* error) {
    std::string path = host_find_program(call.program);
    if (path.empty()) {
        if (error) *error = "not found";
        return -1;
    }
    std::vector<std::string> argv_text = {path};
    argv_text.insert(argv_text.end(), call.args.begin(), call.args.end());
    std::vector<char*> argv;
    for (std::string& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);

    host_line.send_left(host_line_child_send_ms);  // the door's output before the program's
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        if (error) *error = std::strerror(errno);
        return -1;
    }
    // Hang-up and terminate are blocked over the fork and passed on once the child's
    // number is known, so none arriving meanwhile is lost.
    sigset_t both, old_mask;
    sigemptyset(&both);
    sigaddset(&both, SIGHUP);
    sigaddset(&both, SIGTERM);
    sigprocmask(SIG_BLOCK, &both, &old_mask);
    install_forwarding();

    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        close(report[0]);
        signal(SIGHUP, SIG_DFL);
        signal(SIGTERM, SIG_DFL);
        int failure = 0;
        // A parent already gone before the request took effect is seen by its number.
        if (call.hang_up_when_parent_dies) {
            if (prctl(PR_SET_PDEATHSIG, SIGHUP) != 0) failure = errno;
            else if (getppid() != parent) _exit(128 + SIGHUP);
        }
        sigprocmask(SIG_SETMASK, &old_mask, nullptr);
        for (const std::string& e : call.env) {
            size_t eq = e.find('=');
            if (eq != std::string::npos) setenv(e.substr(0, eq).c_str(), e.c_str() + eq + 1, 1);
        }
        if (failure == 0 && !call.cwd.empty() && chdir(call.cwd.c_str()) != 0) failure = errno;
        if (failure == 0) {
            execv(path.c_str(), argv.data());
            failure = errno;
        }
        ssize_t ignored = write(report[1], &failure, sizeof failure);
        (void)ignored;
        _exit(127);
    }
    close(report[1]);
    if (pid < 0) {
        if (error) *error = std::strerror(errno);
        close(report[0]);
        sigprocmask(SIG_SETMASK, &old_mask, nullptr);
        return -1;
    }
    child_pid = pid;
    if (pending_signal != 0) {
        kill(pid, pending_signal);
        pending_signal = 0;
    }
    sigprocmask(SIG_SETMASK, &old_mask, nullptr);
    int failure = 0;
    ssize_t got;
    do got = read(report[0], &failure, sizeof failure);
    while (got < 0 && errno == EINTR);
    close(report[0]);

    int status = 0;
    pid_t done;
    do done = waitpid(pid, &status, 0);
    while (done < 0 && errno == EINTR);
    // The handlers stay: a hang-up arriving while the caller cleans up does nothing.
    child_pid = 0;

    if (got == sizeof failure) {
        if (error) *error = std::strerror(failure);
        return -1;
    }
    if (done < 0) {
        if (error) *error = std::strerror(errno);
        return -1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

constexpr host_program_ops real_program_ops = {real_run};

bool is_executable_file(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

host_program_ops host_program = real_program_ops;

void reset_host_program() {
    host_program = real_program_ops;
    child_pid = 0;
    pending_signal = 0;
}

void host_program_catch_signals() { install_forwarding(); }

int host_program_pending_signal() { return pending_signal; }

std::string host_program_directory() {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::string();
    return self.parent_path().string();
}

std::string host_find_program(std::string_view name) {
    if (name.empty()) return std::string();
    if (name.find('/') != std::string_view::npos) return is_executable_file(std::string(name)) ? std::string(name) : "";
    std::string_view path = host_getenv("PATH");
    if (!host_env_is_set("PATH")) path = "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        size_t colon = path.find(':');
        std::string_view dir = path.substr(0, colon);
        std::string candidate = (dir.empty() ? std::string(".") : std::string(dir)) + "/" + std::string(name);
        if (is_executable_file(candidate)) return candidate;
        if (colon == std::string_view::npos) return std::string();
        path.remove_prefix(colon + 1);
    }
}

bool host_descriptor_is_open(int fd) { return fd >= 0 && fcntl(fd, F_GETFD) != -1; }

std::string host_make_private_directory(std::string_view prefix, std::string* error) {
    std::string_view tmp = host_getenv("TMPDIR");
    std::string pattern = std::string(tmp.empty() ? "/tmp" : tmp) + "/" + std::string(prefix) + "XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {  // mode 0700
        if (error) *error = std::strerror(errno);
        return std::string();
    }
    return pattern;
}

bool host_make_directories(std::string_view path, std::string* error) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path), ec);
    if (ec) {
        if (error) *error = ec.message();
        return false;
    }
    return true;
}

bool host_remove_tree(std::string_view path) {
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::path(path), ec);
    return !ec && !std::filesystem::exists(std::filesystem::path(path), ec);
}

std::string host_absolute_path(std::string_view path) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(std::filesystem::path(path), ec);
    if (ec) return std::string(path);
    std::string text = p.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}
