// Idle CPU and byte-to-echo latency of the door on the slave of a pseudo-terminal, the
// bench being the caller on the master, beside a minimal poll-and-echo loop on the same pty.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/e2e/door_site.h"

namespace {

constexpr const char* usage =
    "usage: rz_line_bench [--idle SECONDS] [--echoes N] [--stdio] [--site]\n"
    "                     [--dir DIR] [--expect TEXT --send KEYS]... [--key C] [-- DOOR COMMAND...]\n"
    "\n"
    "--site makes a test installation (drive C: in a temporary directory) and leads the built\n"
    "rzdoor to the line-input prompt of a guess. Otherwise a door command may be given, with\n"
    "--expect/--send pairs that lead it to a prompt (keys take \\r, \\n, \\e and \\xHH); without\n"
    "one only the poll-and-echo loop is measured. --key is the byte typed at the prompt, each\n"
    "followed by a backspace so the line never fills. The door gets the slave as LINTEL_COM1\n"
    "(or, with --stdio, as its standard input and output) and LINTEL_CONSOLE=none.\n";

struct options {
    double idle_seconds = 10;
    int echoes = 200;
    std::string dir;
    bool stdio = false;
    std::vector<std::pair<std::string, std::string>> steps;
    char key = 'a';
    std::vector<std::string> door;
    std::vector<std::string> env;
};

// The built door on a fresh installation, led to "Enter your guess for Word 2".
void use_site(options& o, door_site& site) {
    site.write();
    o.dir = site.work();
    o.env.push_back("LINTEL_DRIVE_C=" + site.root());
    o.door = {std::string(RZ_BIN_DIR) + "/rzdoor", "RZ.CNF", "C:\\PCB"};
    const char* enter = "Press (Enter) to continue:";
    o.steps = {{enter, "\\r"},
               {"Do you need help?", "\\r"},
               {"Enter your first letter", "f\\r"},
               {"Enter your second letter", "a\\r"},
               {"Enter your third letter", "t\\r"},
               {"G O O D  L U C K !", ""},
               {enter, "\\r"},
               {"Q)  >  ", "2\\r"},
               {"Enter your guess for Word 2  > ", ""}};
}

struct figures {
    bool ok = false;
    double idle_cpu_percent = 0;
    std::vector<double> latencies_us;
};

double now_seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// CPU time of a process in seconds: the scheduler's own nanosecond count where there is
// one, else user + system ticks.
double cpu_seconds_of(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/schedstat", int(pid));
    if (FILE* f = std::fopen(path, "r")) {
        unsigned long long ns = 0;
        int got = std::fscanf(f, "%llu", &ns);
        std::fclose(f);
        if (got == 1) return double(ns) / 1e9;
    }
    std::snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
    FILE* f = std::fopen(path, "r");
    if (!f) return 0;
    char buf[1024] = {};
    size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    buf[n] = 0;
    const char* p = std::strrchr(buf, ')');
    unsigned long utime = 0, stime = 0;
    if (p) std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime);
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

std::string unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); i++) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        char c = s[++i];
        if (c == 'r') out += '\r';
        else if (c == 'n') out += '\n';
        else if (c == 'e') out += '\x1b';
        else if (c == 'x' && i + 2 < s.size() + 1) {
            out += char(std::strtol(s.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else out += c;
    }
    return out;
}

// Reads what the master has within timeout_ms (0: only what is there now).
void drain(int master, std::string& seen, int timeout_ms) {
    double until = now_seconds() + timeout_ms / 1000.0;
    for (;;) {
        int left = int((until - now_seconds()) * 1000);
        pollfd p = {master, POLLIN, 0};
        if (poll(&p, 1, left > 0 ? left : 0) <= 0) return;
        char buf[4096];
        ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) return;
        seen.append(buf, size_t(n));
        timeout_ms = 0;
        until = now_seconds();
    }
}

// Waits for text after the mark in seen, then moves the mark past it.
bool wait_for_text(int master, std::string& seen, size_t& mark, const std::string& text, double seconds) {
    double until = now_seconds() + seconds;
    for (;;) {
        size_t at = seen.find(text, mark);
        if (at != std::string::npos) {
            mark = at + text.size();
            return true;
        }
        if (now_seconds() >= until) break;
        drain(master, seen, 100);
    }
    std::fprintf(stderr, "rz_line_bench: no \"%s\" within %.0f s; last output:\n%s\n", text.c_str(),
                 seconds, seen.substr(seen.size() > 400 ? seen.size() - 400 : 0).c_str());
    return false;
}

void send(int master, const std::string& keys) {
    size_t done = 0;
    while (done < keys.size()) {
        ssize_t n = write(master, keys.data() + done, keys.size() - done);
        if (n <= 0) return;
        done += size_t(n);
    }
}

// The reference: a minimal program that blocks in poll() and echoes what it reads.
[[noreturn]] void poll_and_echo(int fd) {
    termios raw{};
    tcgetattr(fd, &raw);
    cfmakeraw(&raw);
    tcsetattr(fd, TCSANOW, &raw);
    for (;;) {
        pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, -1) < 0) continue;
        if (p.revents & (POLLHUP | POLLERR)) _exit(0);
        char buf[512];
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) _exit(0);
        if (write(fd, buf, size_t(n)) < 0) _exit(0);
    }
}

figures measure(const options& o, bool door) {
    figures f;
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        std::perror("openpty");
        return f;
    }
    // The caller's side takes bytes as they are.
    termios raw{};
    tcgetattr(master, &raw);
    cfmakeraw(&raw);
    tcsetattr(master, TCSANOW, &raw);
    std::string slave_name = ttyname(slave);

    pid_t pid = fork();
    if (pid == 0) {
        close(master);
        setsid();
        if (!door) poll_and_echo(slave);
        if (!o.dir.empty() && chdir(o.dir.c_str()) != 0) _exit(127);
        setenv("LINTEL_CONSOLE", "none", 1);
        for (const std::string& e : o.env) putenv(const_cast<char*>(e.c_str()));
        int null_fd = open("/dev/null", O_RDWR);
        if (o.stdio) {
            setenv("LINTEL_COM1", "stdio", 1);
            dup2(slave, 0);
            dup2(slave, 1);
        } else {
            setenv("LINTEL_COM1", slave_name.c_str(), 1);
            dup2(null_fd, 0);
            dup2(null_fd, 1);
        }
        close(slave);
        std::vector<char*> argv;
        for (const std::string& a : o.door) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        std::perror("execv");
        _exit(127);
    }
    close(slave);

    bool ready = true;
    std::string seen;
    size_t mark = 0;
    for (const auto& step : o.steps) {
        if (!door) break;
        if (!wait_for_text(master, seen, mark, step.first, 20)) {
            ready = false;
            break;
        }
        send(master, unescape(step.second));
    }
    if (ready) {
        drain(master, seen, 500);  // let the prompt settle
        double cpu = cpu_seconds_of(pid);
        double wall = now_seconds();
        while (now_seconds() - wall < o.idle_seconds) drain(master, seen, 200);
        f.idle_cpu_percent = 100.0 * (cpu_seconds_of(pid) - cpu) / (now_seconds() - wall);

        const std::string keys[2] = {std::string(1, o.key), std::string(1, '\b')};
        for (int i = 0; i < o.echoes * 2 && ready; i++) {
            seen.clear();
            double sent = now_seconds();
            send(master, keys[i % 2]);
            while (seen.empty() && now_seconds() - sent < 2.0) drain(master, seen, 100);
            if (seen.empty()) {
                std::fprintf(stderr, "rz_line_bench: no echo within 2 s\n");
                ready = false;
                break;
            }
            f.latencies_us.push_back((now_seconds() - sent) * 1e6);
            drain(master, seen, 5);  // the rest of the echo ("\b \b")
        }
        f.ok = ready;
    }
    kill(pid, SIGTERM);
    double until = now_seconds() + 5;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0 && now_seconds() < until) {
        std::string rest;
        drain(master, rest, 50);
    }
    if (waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    close(master);
    return f;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t i = size_t(p * double(v.size() - 1) + 0.5);
    return v[i];
}

void report(const char* name, const figures& f) {
    if (!f.ok) {
        std::printf("%-16s  (not measured)\n", name);
        return;
    }
    std::printf("%-16s  %8.3f %%   %8.0f  %8.0f  %8.0f\n", name, f.idle_cpu_percent,
                percentile(f.latencies_us, 0.5), percentile(f.latencies_us, 0.9),
                percentile(f.latencies_us, 1.0));
}

}  // namespace

int main(int argc, char** argv) {
    signal(SIGPIPE, SIG_IGN);
    options o;
    door_site site;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--idle") o.idle_seconds = std::atof(next().c_str());
        else if (a == "--echoes") o.echoes = std::atoi(next().c_str());
        else if (a == "--dir") o.dir = next();
        else if (a == "--stdio") o.stdio = true;
        else if (a == "--site") use_site(o, site);
        else if (a == "--expect") o.steps.push_back({next(), ""});
        else if (a == "--send" && !o.steps.empty()) o.steps.back().second = next();
        else if (a == "--key") o.key = unescape(next())[0];
        else if (a == "--") {
            for (i++; i < argc; i++) o.door.push_back(argv[i]);
        } else {
            std::fprintf(stderr, a == "--help" ? "%s" : "rz_line_bench: unknown option\n%s", usage);
            return a == "--help" ? 0 : 2;
        }
    }
    std::printf("idle CPU over %.0f s at a prompt; byte-to-echo latency over %d keys (microseconds)\n",
                o.idle_seconds, o.echoes * 2);
    std::printf("%-16s  %10s   %8s  %8s  %8s\n", "program", "idle CPU", "median", "90%", "max");
    if (!o.door.empty()) report("rzdoor", measure(o, true));
    report("poll-and-echo", measure(o, false));
    return 0;
}
