// Idle cost and key-to-echo latency of the door at a prompt, the bench being the caller, on
// each kind of line beside a minimal poll-and-echo loop on the same kind of endpoint; the
// idle cost of many doors at once beside as many processes blocked in poll(); and the time
// from the door's start to its title with clients that answer its questions, refuse them or
// stay silent.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "tests/e2e/door_site.h"

namespace {

constexpr const char* usage =
    "usage: rz_line_bench [--site] [--idle SECONDS] [--echoes N] [--line NAME]... [--paste MEGABYTES]\n"
    "                     [--idle-doors N] [--idle-period SECONDS] [--startups N]\n"
    "                     [--dir DIR] [--expect TEXT --send KEYS]... [--key C] [-- DOOR COMMAND...]\n"
    "\n"
    "--site makes a test installation (drive C: in a temporary directory) and leads the built\n"
    "rzdoor to the line-input prompt of a guess. Otherwise a door command may be given, with\n"
    "--expect/--send pairs that lead it to a prompt (keys take \\r, \\n, \\e and \\xHH); without\n"
    "one only the poll-and-echo loop is measured. At the prompt the door's CPU and wake-ups are\n"
    "read over --idle seconds (default 10), then N keys (default 500) are typed, each followed\n"
    "by a backspace so the line never fills, and each echo is timed. --key is the byte typed.\n"
    "\n"
    "--line (repeatable; default all) picks the lines: pty (LINTEL_COM1 = the pty's path),\n"
    "stdio (stdio on a pty), socket (stdio on a socket pair), console (the pty's path, and\n"
    "LINTEL_CONSOLE = a second pty that the bench reads). --stdio is --line stdio.\n"
    "\n"
    "--paste MEGABYTES (with --site) pastes that much at the prompt, each key followed by a\n"
    "backspace, and times until the last echo arrived, beside the poll-and-echo loop echoing\n"
    "the same bytes (the door takes from the line only what its receive queue holds).\n"
    "\n"
    "--idle-doors N (with --site) starts N doors, each on its own installation and pty, waits\n"
    "until each shows its title screen's pause prompt, and sums their CPU and wake-ups over\n"
    "--idle-period seconds (default 10), beside N processes blocked in poll() on ptys.\n"
    "\n"
    "--startups N (with --site) starts the door N times for each of four clients on a socket\n"
    "and times its start to the title's first line: a telnet client that answers the window\n"
    "size, terminal type and the charset probe (stdio,telnet,auto), one that refuses the\n"
    "window size and terminal type and answers the probe, one that answers nothing, and a\n"
    "terminal that answers the probe through a raw relay (stdio,telnet=passive,auto); each\n"
    "median as a ratio to the answering client's.\n";

enum class line_kind { pty, stdio, socket, console };

struct line_row {
    const char* name;
    const char* label;
    line_kind kind;
};
constexpr line_row line_rows[] = {
    {"pty", "LINTEL_COM1 = pty", line_kind::pty},
    {"stdio", "stdio on a pty", line_kind::stdio},
    {"socket", "stdio on a socket", line_kind::socket},
    {"console", "pty + console pty", line_kind::console},
};

struct options {
    double idle_seconds = 10;
    int echoes = 500;
    std::string dir;
    std::vector<line_kind> lines;
    std::vector<std::pair<std::string, std::string>> steps;
    char key = 'a';
    std::vector<std::string> door;
    std::vector<std::string> env;
    int idle_doors = 0;
    double idle_period = 10;
    int startups = 0;
    double paste_megabytes = 0;
    door_site* site = nullptr;  // written afresh before each run
};

const char* const title_pause = "Press (Enter) to continue:";

// The built door on a fresh installation, led to "Enter your guess for Word 2".
void use_site(options& o, door_site& site) {
    o.site = &site;
    o.dir = site.work();
    o.env.push_back("LINTEL_DRIVE_C=" + site.root());
    o.door = {door_program(), "RZ.CNF", "C:\\PCB"};
    o.steps = {{title_pause, "\\r"},
               {"Do you need help?", "\\r"},
               {"Enter your first letter", "f\\r"},
               {"Enter your second letter", "a\\r"},
               {"Enter your third letter", "t\\r"},
               {"G O O D  L U C K !", ""},
               {title_pause, "\\r"},
               {"Q)  >  ", "2\\r"},
               {"Enter your guess for Word 2  > ", ""}};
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

// The caller's line and, with a console, the sysop's terminal, which is read and counted
// so that drawing it never blocks the door.
struct session {
    int caller_fd = -1;
    int console_fd = -1;
    std::string seen;
    size_t mark = 0;
    size_t console_bytes = 0;
};

// Reads what arrives within timeout_ms (0: only what is there now).
void pump(session& s, int timeout_ms) {
    double until = now_seconds() + timeout_ms / 1000.0;
    for (;;) {
        int left = int((until - now_seconds()) * 1000);
        pollfd polls[2] = {{s.caller_fd, POLLIN, 0}, {s.console_fd, POLLIN, 0}};
        if (poll(polls, s.console_fd >= 0 ? 2 : 1, left > 0 ? left : 0) <= 0) return;
        char buf[4096];
        if (polls[1].revents & POLLIN) {
            ssize_t n = read(s.console_fd, buf, sizeof buf);
            if (n > 0) s.console_bytes += size_t(n);
        }
        if (polls[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            ssize_t n = read(s.caller_fd, buf, sizeof buf);
            if (n <= 0) return;
            s.seen.append(buf, size_t(n));
            return;
        }
        if (polls[1].revents & (POLLHUP | POLLERR)) s.console_fd = -1;
    }
}

// Waits for text after the mark, then moves the mark past it.
bool wait_for_text(session& s, const std::string& text, double seconds) {
    double until = now_seconds() + seconds;
    for (;;) {
        size_t at = s.seen.find(text, s.mark);
        if (at != std::string::npos) {
            s.mark = at + text.size();
            return true;
        }
        if (now_seconds() >= until) break;
        pump(s, 100);
    }
    std::fprintf(stderr, "rz_line_bench: no \"%s\" within %.0f s; last output:\n%s\n", text.c_str(), seconds,
                 s.seen.substr(s.seen.size() > 400 ? s.seen.size() - 400 : 0).c_str());
    return false;
}

// The reference: a minimal program that blocks in poll() and echoes what it reads.
[[noreturn]] void poll_and_echo(int fd) {
    termios raw{};
    if (tcgetattr(fd, &raw) == 0) {
        cfmakeraw(&raw);
        tcsetattr(fd, TCSANOW, &raw);
    }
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

pid_t start_poll_and_echo(const bench_line& line) {
    pid_t pid = fork();
    if (pid == 0) {
        setsid();
        poll_and_echo(line.door_fd);
    }
    return pid;
}

pid_t start_door(const options& o, line_kind kind, const bench_line& line, const bench_line& console) {
    if (o.site) {
        // The player file goes too: it counts the plays of the day, which are limited.
        o.site->write();
        std::filesystem::remove(o.site->work() + "/rz.usr");
    }
    process_start s;
    s.argv = o.door;
    s.cwd = o.dir;
    s.env = o.env;
    bool on_stdio = kind == line_kind::stdio || kind == line_kind::socket;
    s.env.push_back("LINTEL_COM1=" + (on_stdio ? std::string("stdio") : line.door_path));
    s.env.push_back("LINTEL_CONSOLE=" + (kind == line_kind::console ? console.door_path : "none"));
    if (on_stdio) s.stdio_fd = line.door_fd;
    return start_process(s);
}

struct figures {
    bool ok = false;
    double idle_cpu_percent = 0;
    double wakeups_per_second = 0;
    std::vector<double> latencies_us;
};

figures measure(const options& o, line_kind kind, bool door) {
    figures f;
    bench_line line, console;
    if (!(kind == line_kind::socket ? open_socket_line(line) : open_pty_line(line))) return f;
    if (door && kind == line_kind::console && !open_pty_line(console)) return f;
    pid_t pid = door ? start_door(o, kind, line, console) : start_poll_and_echo(line);

    session s;
    s.caller_fd = line.caller_fd;
    s.console_fd = console.caller_fd;
    bool ready = pid > 0;
    for (const auto& step : o.steps) {
        if (!door || !ready) break;
        ready = wait_for_text(s, step.first, 20);
        if (ready) send_all(s.caller_fd, unescape(step.second));
    }
    if (ready) {
        pump(s, 500);  // let the prompt settle
        sched_figures before = sched_of(pid);
        double wall = now_seconds();
        while (now_seconds() - wall < o.idle_seconds) pump(s, 200);
        sched_figures after = sched_of(pid);
        double span = now_seconds() - wall;
        f.idle_cpu_percent = 100.0 * double(after.cpu_ns - before.cpu_ns) / 1e9 / span;
        f.wakeups_per_second = double(after.runs - before.runs) / span;

        const std::string keys[2] = {std::string(1, o.key), std::string(1, '\b')};
        for (int i = 0; i < o.echoes * 2 && ready; i++) {
            s.seen.clear();
            double sent = now_seconds();
            send_all(s.caller_fd, keys[i % 2]);
            while (s.seen.empty() && now_seconds() - sent < 2.0) pump(s, 100);
            if (s.seen.empty()) {
                std::fprintf(stderr, "rz_line_bench: no echo within 2 s\n");
                ready = false;
                break;
            }
            f.latencies_us.push_back((now_seconds() - sent) * 1e6);
            pump(s, 5);  // the rest of the echo ("\b \b")
        }
        f.ok = ready;
    }
    std::vector<int> fds = {line.caller_fd};
    if (console.caller_fd >= 0) fds.push_back(console.caller_fd);
    stop_process(pid, fds, 2);  // its close-down is not measured
    close_line(line);
    close_line(console);
    return f;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t i = size_t(p * double(v.size() - 1) + 0.5);
    return v[i];
}

void report(const char* line, const char* program, const figures& f, const figures* base) {
    if (!f.ok) {
        std::printf("%-18s %-14s (not measured)\n", line, program);
        return;
    }
    char ratio[32] = "";
    if (base && base->ok)
        std::snprintf(ratio, sizeof ratio, "%.2f", percentile(f.latencies_us, 0.99) / percentile(base->latencies_us, 0.99));
    std::printf("%-18s %-14s %9.3f %% %9.1f  %7.0f %7.0f %7.0f %7.0f  %s\n", line, program, f.idle_cpu_percent,
                f.wakeups_per_second, percentile(f.latencies_us, 0.5), percentile(f.latencies_us, 0.9),
                percentile(f.latencies_us, 0.99), percentile(f.latencies_us, 1.0), ratio);
}

// N doors (or N poll-and-echo loops) idle on their own ptys.
struct idle_figures {
    int started = 0;
    double cpu_percent = 0;
    double wakeups_per_second = 0;
};

idle_figures idle_many(const options& o, int n, bool door) {
    idle_figures f;
    std::vector<std::unique_ptr<door_site>> sites;
    std::vector<bench_line> lines(static_cast<size_t>(n));
    std::vector<session> sessions(static_cast<size_t>(n));
    std::vector<pid_t> pids;
    std::vector<int> fds;
    for (int i = 0; i < n; i++) {
        bench_line& line = lines[size_t(i)];
        if (!open_pty_line(line)) break;
        fds.push_back(line.caller_fd);
        sessions[size_t(i)].caller_fd = line.caller_fd;
        if (!door) {
            pids.push_back(start_poll_and_echo(line));
            continue;
        }
        sites.push_back(std::make_unique<door_site>());
        sites.back()->write();
        process_start s;
        s.argv = {door_program(), "RZ.CNF", "C:\\PCB"};
        s.cwd = sites.back()->work();
        s.env = {"LINTEL_DRIVE_C=" + sites.back()->root(), "LINTEL_CONSOLE=none", "LINTEL_COM1=" + line.door_path};
        pids.push_back(start_process(s));
    }
    // Every door at its prompt: read all lines until each has shown it.
    std::vector<bool> at_prompt(pids.size(), !door);
    double until = now_seconds() + 60;
    while (door && now_seconds() < until &&
           std::find(at_prompt.begin(), at_prompt.end(), false) != at_prompt.end()) {
        std::vector<pollfd> polls;
        for (int fd : fds) polls.push_back({fd, POLLIN, 0});
        if (poll(polls.data(), polls.size(), 200) <= 0) continue;
        for (size_t i = 0; i < polls.size(); i++) {
            if (!(polls[i].revents & POLLIN)) continue;
            pump(sessions[i], 0);
            if (sessions[i].seen.find(title_pause) != std::string::npos) at_prompt[i] = true;
        }
    }
    f.started = int(std::count(at_prompt.begin(), at_prompt.end(), true));

    auto settle = [&](double seconds) {
        double end = now_seconds() + seconds;
        std::vector<pollfd> polls;
        for (int fd : fds) polls.push_back({fd, POLLIN, 0});
        while (now_seconds() < end) {
            int left = int((end - now_seconds()) * 1000);
            if (poll(polls.data(), polls.size(), std::max(left, 1)) <= 0) continue;
            for (size_t i = 0; i < polls.size(); i++)
                if (polls[i].revents & POLLIN) pump(sessions[i], 0);
        }
    };
    settle(1);
    sched_figures before, after;
    for (pid_t pid : pids) {
        sched_figures one = sched_of(pid);
        before.cpu_ns += one.cpu_ns;
        before.runs += one.runs;
    }
    double wall = now_seconds();
    settle(o.idle_period);
    double span = now_seconds() - wall;
    for (pid_t pid : pids) {
        sched_figures one = sched_of(pid);
        after.cpu_ns += one.cpu_ns;
        after.runs += one.runs;
    }
    f.cpu_percent = 100.0 * double(after.cpu_ns - before.cpu_ns) / 1e9 / span;
    f.wakeups_per_second = double(after.runs - before.runs) / span;
    stop_processes(pids, fds, 10);
    for (bench_line& line : lines) close_line(line);
    return f;
}

// ---- start-up ----

enum class client_kind { answering, refusing, silent, relayed };

struct client_row {
    const char* label;
    client_kind kind;
    const char* options;
};
constexpr client_row client_rows[] = {
    {"answers everything", client_kind::answering, ",telnet,auto"},
    {"refuses NAWS, TTYPE", client_kind::refusing, ",telnet,auto"},
    {"answers nothing", client_kind::silent, ",telnet,auto"},
    {"raw relay, answers", client_kind::relayed, ",telnet=passive,auto"},
};

const std::string title_first_line = "Welcome to the maze of rhymes";

// The client's answers to the requests completed since it last looked (seen up to scanned):
// the telnet requests (as a client answers them, or refuses) and the cursor-position
// requests (as a terminal at row 1 of a UTF-8 screen answers).
std::string answers_to(const std::string& seen, size_t scanned, client_kind kind) {
    const std::string do_naws = "\xff\xfd\x1f", do_ttype = "\xff\xfd\x18", send_ttype = "\xff\xfa\x18\x01\xff\xf0";
    std::string out;
    auto each = [&](const std::string& request, const std::string& answer) {
        size_t from = scanned > request.size() ? scanned - request.size() : 0;
        for (size_t at = seen.find(request, from); at != std::string::npos; at = seen.find(request, at + 1))
            if (at + request.size() > scanned) out += answer;
    };
    if (kind == client_kind::answering) {
        each(do_naws, std::string("\xff\xfb\x1f\xff\xfa\x1f\x00\x50\x00\x19\xff\xf0", 12));
        each(do_ttype, "\xff\xfb\x18");
        each(send_ttype, std::string("\xff\xfa\x18\x00xterm\xff\xf0", 11));
    } else if (kind == client_kind::refusing) {
        each(do_naws, "\xff\xfc\x1f");
        each(do_ttype, "\xff\xfc\x18");
    }
    if (kind != client_kind::silent) {
        // The first answer after two bytes that are one UTF-8 character, the second after a
        // CAN that moves nothing.
        each("\x1b[6n", "\x1b[1;2R");
    }
    return out;
}

// A host's raw relay: copies bytes both ways between a and b until either end goes.
pid_t start_relay(int a, int b) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    setsid();
    for (;;) {
        pollfd p[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
        if (poll(p, 2, -1) < 0) continue;
        for (int i = 0; i < 2; i++) {
            if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buf[4096];
            ssize_t n = read(p[i].fd, buf, sizeof buf);
            if (n <= 0) _exit(0);
            send_all(p[1 - i].fd, std::string(buf, size_t(n)));
        }
    }
}

// Seconds from the door's start to its title's first line (negative: not seen).
double startup_once(const options& o, const client_row& row) {
    bench_line line, relayed;
    if (!open_socket_line(line)) return -1;
    pid_t relay = -1;
    int door_fd = line.door_fd;
    if (row.kind == client_kind::relayed) {
        if (!open_socket_line(relayed)) return -1;
        relay = start_relay(line.door_fd, relayed.caller_fd);
        door_fd = relayed.door_fd;
    }
    o.site->write();
    std::filesystem::remove(o.site->work() + "/rz.usr");
    process_start start;
    start.argv = o.door;
    start.cwd = o.dir;
    start.env = o.env;
    start.env.push_back(std::string("LINTEL_COM1=stdio") + row.options);
    start.env.push_back("LINTEL_CONSOLE=none");
    start.stdio_fd = door_fd;
    double started = now_seconds();
    pid_t pid = start_process(start);
    session s;
    s.caller_fd = line.caller_fd;
    double took = -1;
    size_t scanned = 0;
    while (pid > 0 && now_seconds() - started < 20) {
        pump(s, 100);
        std::string answers = answers_to(s.seen, scanned, row.kind);
        scanned = s.seen.size();
        if (!answers.empty()) send_all(s.caller_fd, answers);
        if (s.seen.find(title_first_line) != std::string::npos) {
            took = now_seconds() - started;
            break;
        }
    }
    stop_process(pid, {line.caller_fd}, 2);
    if (relay > 0) stop_process(relay, {}, 1);
    close_line(line);
    close_line(relayed);
    return took;
}

double median(std::vector<double> v) { return v.empty() ? -1 : percentile(std::move(v), 0.5); }

void report_startups(const options& o) {
    std::printf("\nstart-up to the title's first line on a socket, median of %d runs each (ms);\n"
                "ratio = the median / the answering client's median in this run\n",
                o.startups);
    std::printf("%-22s %-28s %9s %9s %9s  %s\n", "client", "LINTEL_COM1", "median", "min", "max", "ratio");
    std::vector<double> medians;
    // The clients take turns, so that each meets the same load of a shared machine.
    std::vector<std::vector<double>> runs(std::size(client_rows));
    for (int i = 0; i < o.startups; i++)
        for (size_t r = 0; r < std::size(client_rows); r++) {
            double t = startup_once(o, client_rows[r]);
            if (t >= 0) runs[r].push_back(t * 1000);
        }
    double base = median(runs[0]);
    for (size_t r = 0; r < std::size(client_rows); r++) {
        const std::vector<double>& v = runs[r];
        std::string setting = std::string("stdio") + client_rows[r].options;
        if (v.empty()) {
            std::printf("%-22s %-28s (not measured)\n", client_rows[r].label, setting.c_str());
            continue;
        }
        char ratio[32] = "";
        if (base > 0) std::snprintf(ratio, sizeof ratio, "%.2f", median(v) / base);
        std::printf("%-22s %-28s %9.1f %9.1f %9.1f  %s\n", client_rows[r].label, setting.c_str(), median(v),
                    *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()), ratio);
    }
}

// Seconds from the paste's first byte to its last echo: the door's echo of a key pair ends in
// a rub-out, the loop's is the pair itself; 0 when it was not measured.
double paste_seconds(const options& o, line_kind kind, bool door) {
    bench_line line, console;
    if (!(kind == line_kind::socket ? open_socket_line(line) : open_pty_line(line))) return 0;
    pid_t pid = door ? start_door(o, kind, line, console) : start_poll_and_echo(line);
    session s;
    s.caller_fd = line.caller_fd;
    bool ready = pid > 0;
    for (const auto& step : o.steps) {
        if (!door || !ready) break;
        ready = wait_for_text(s, step.first, 20);
        if (ready) send_all(s.caller_fd, unescape(step.second));
    }
    double seconds = 0;
    if (ready) {
        pump(s, 500);
        std::string pair = std::string(1, o.key) + "\b";
        size_t pairs = size_t(o.paste_megabytes * 1e6 / 2);
        std::string paste;
        paste.reserve(pairs * 2);
        for (size_t i = 0; i < pairs; i++) paste += pair;
        const std::string last = door ? "\b \b" : pair;
        size_t seen_last = 0, scanned = 0, sent = 0;
        s.seen.clear();
        int flags = fcntl(s.caller_fd, F_GETFL);
        fcntl(s.caller_fd, F_SETFL, flags | O_NONBLOCK);
        double start = now_seconds(), quiet_since = start;
        while (seen_last < pairs && now_seconds() - quiet_since < 5.0) {
            pollfd p = {s.caller_fd, short(POLLIN | (sent < paste.size() ? POLLOUT : 0)), 0};
            if (poll(&p, 1, 200) < 0) continue;
            if (p.revents & POLLOUT) {
                ssize_t n = write(s.caller_fd, paste.data() + sent, paste.size() - sent);
                if (n > 0) sent += size_t(n);
            }
            if (p.revents & (POLLIN | POLLHUP)) {
                char buf[65536];
                ssize_t n = read(s.caller_fd, buf, sizeof buf);
                if (n <= 0) break;
                s.seen.append(buf, size_t(n));
                quiet_since = now_seconds();
                // Count the echoes that arrived, keeping the tail that may begin one.
                for (size_t at; (at = s.seen.find(last, scanned)) != std::string::npos; scanned = at + last.size())
                    seen_last++;
                size_t keep = std::min(s.seen.size() - scanned, last.size() - 1);
                s.seen.erase(0, s.seen.size() - keep);
                scanned = 0;
            }
        }
        fcntl(s.caller_fd, F_SETFL, flags);
        if (seen_last >= pairs) seconds = now_seconds() - start;
        else std::fprintf(stderr, "rz_line_bench: %zu of %zu echoes of the paste came\n", seen_last, pairs);
    }
    stop_process(pid, {line.caller_fd}, 2);
    close_line(line);
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    signal(SIGPIPE, SIG_IGN);
    options o;
    door_site site;
    bool on_site = false;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        auto line_named = [&](const std::string& name) {
            for (const line_row& row : line_rows)
                if (name == row.name) {
                    o.lines.push_back(row.kind);
                    return true;
                }
            return false;
        };
        if (a == "--idle") o.idle_seconds = std::atof(next().c_str());
        else if (a == "--echoes") o.echoes = std::atoi(next().c_str());
        else if (a == "--dir") o.dir = next();
        else if (a == "--stdio") o.lines.push_back(line_kind::stdio);
        else if (a == "--line" && line_named(next())) continue;
        else if (a == "--site") {
            use_site(o, site);
            on_site = true;
        }
        else if (a == "--idle-doors") o.idle_doors = std::atoi(next().c_str());
        else if (a == "--idle-period") o.idle_period = std::atof(next().c_str());
        else if (a == "--startups") o.startups = std::atoi(next().c_str());
        else if (a == "--paste") o.paste_megabytes = std::atof(next().c_str());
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
    if (o.lines.empty())
        for (const line_row& row : line_rows) o.lines.push_back(row.kind);

    if (o.echoes > 0 || o.idle_seconds > 0) {
        std::printf("idle CPU and wake-ups over %.0f s at a prompt; key-to-echo latency over %d keys (microseconds);\n"
                    "p99 ratio = the door's p99 / the poll-and-echo's p99 on the same kind of endpoint\n",
                    o.idle_seconds, o.echoes * 2);
        std::printf("%-18s %-14s %11s %9s  %7s %7s %7s %7s  %s\n", "line", "program", "idle CPU", "wakeups/s",
                    "median", "90%", "99%", "max", "p99 ratio");
        // Each line's baseline is measured just before the door on it, so that both meet
        // the same load of a shared machine.
        for (const line_row& row : line_rows) {
            if (std::find(o.lines.begin(), o.lines.end(), row.kind) == o.lines.end()) continue;
            figures base = measure(o, row.kind == line_kind::socket ? line_kind::socket : line_kind::pty, false);
            if (!o.door.empty()) report(row.label, "rzdoor", measure(o, row.kind, true), &base);
            report(row.label, "poll-and-echo", base, nullptr);
        }
    }
    if (o.paste_megabytes > 0) {
        if (!on_site) {
            std::fprintf(stderr, "rz_line_bench: --paste needs --site\n");
            return 2;
        }
        std::printf("\n%.1f MB pasted at the prompt, each key rubbed out again: seconds to the last echo;\n"
                    "ratio = the door's / the poll-and-echo loop's on the same kind of endpoint\n",
                    o.paste_megabytes);
        for (const line_row& row : line_rows) {
            if (row.kind == line_kind::console) continue;
            if (std::find(o.lines.begin(), o.lines.end(), row.kind) == o.lines.end()) continue;
            double base = paste_seconds(o, row.kind == line_kind::socket ? line_kind::socket : line_kind::pty, false);
            double door = paste_seconds(o, row.kind, true);
            if (base > 0 && door > 0)
                std::printf("%-18s rzdoor %7.2f s  poll-and-echo %7.2f s  ratio %6.1f\n", row.label, door, base,
                            door / base);
            else std::printf("%-18s (not measured)\n", row.label);
        }
    }
    if (o.startups > 0) {
        if (!on_site) {
            std::fprintf(stderr, "rz_line_bench: --startups needs --site\n");
            return 2;
        }
        report_startups(o);
    }
    if (o.idle_doors > 0) {
        if (!on_site) {
            std::fprintf(stderr, "rz_line_bench: --idle-doors needs --site\n");
            return 2;
        }
        idle_figures doors = idle_many(o, o.idle_doors, true);
        idle_figures polls = idle_many(o, o.idle_doors, false);
        std::printf("\n%d processes idle over %.0f s (CPU in %% of one core, from /proc/PID/schedstat)\n",
                    o.idle_doors, o.idle_period);
        std::printf("%-34s %8s %11s %11s %13s\n", "program", "at prompt", "CPU total", "wakeups/s", "wakeups/s each");
        for (const auto& [name, f] : {std::pair{"rzdoor at the title's pause", doors},
                                      std::pair{"poll() blocked on a pty", polls}})
            std::printf("%-34s %8d %9.3f %% %11.1f %13.2f\n", name, f.started, f.cpu_percent,
                        f.wakeups_per_second, f.wakeups_per_second / std::max(1, o.idle_doors));
    }
    return 0;
}
