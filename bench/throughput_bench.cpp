// Output throughput of the door: a large title screen shown to a caller on each kind of
// line, timed from its first byte to the end of the screen, beside `cat` of the same file
// into the same kind of endpoint in the same run.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "tests/e2e/door_site.h"

namespace {

// Times how long a large title screen takes to reach the caller and sets this against cat sending
// the same bytes. A constant table describes the rows; for each one run_door() or run_cat() opens
// a fresh line, starts the program and hands it to time_output(), which does the reading and the
// timing. main() repeats the table in rounds, keeps the successful times of each row and prints
// medians and ratios. The start and end marks tie the parts together: display_file() writes the
// first, and the door's own pause prompt serves as the second.
constexpr const char* usage =
    "usage: rz_throughput_bench [--megabytes N] [--repeat N] [--only NAME]...\n"
    "\n"
    "Writes a display file of N million bytes (default 5) as the title screen of a test\n"
    "installation and times the built rzdoor sending it to a caller, from the file's first\n"
    "byte to the pause prompt after it, on each kind of line; `cat` of the same file into a\n"
    "pty and into a socket pair is the baseline. Each figure is the median of --repeat runs\n"
    "(default 3), the runs of all lines taken in turn. --only NAME (repeatable) measures the\n"
    "named rows only (the names of the first column), with their baselines.\n";

enum class endpoint { pty, socket };

// One row of the table: how the door (or cat) is started and what it is compared with.
struct run_kind {
    const char* name;
    const char* label;
    endpoint line;
    bool door;            // false: cat of the file
    bool stdio;           // the door's line on fds 0 and 1, else LINTEL_COM1 = the pty's path
    const char* options;  // appended to LINTEL_COM1
    bool console;         // LINTEL_CONSOLE = another pty, read by the bench
    bool bios;            // RZ.CNF line 1 selects the BIOS method
    // Baselines are given by name and looked up with kind_index(), so rows may be moved freely,
    // but a renamed row must be renamed here too.
    const char* cat_row;  // the cat baseline
    const char* raw_row;  // the same line without the feature measured, or nullptr
};

// The bios, telnet, utf-8 and console rows also name a raw row, so the cost of the feature can be
// told from the cost of the line.
constexpr run_kind kinds[] = {
    {"cat-pty", "cat into a pty", endpoint::pty, false, false, "", false, false, nullptr, nullptr},
    {"cat-socket", "cat into a socket pair", endpoint::socket, false, false, "", false, false, nullptr, nullptr},
    {"pty", "LINTEL_COM1 = the pty's path", endpoint::pty, true, false, "", false, false, "cat-pty", nullptr},
    {"stdio", "stdio on a pty", endpoint::pty, true, true, "", false, false, "cat-pty", nullptr},
    {"socket", "stdio on a socket pair", endpoint::socket, true, true, "", false, false, "cat-socket", nullptr},
    {"console", "pty path, sysop's console on a pty", endpoint::pty, true, false, "", true, false, "cat-pty", "pty"},
    {"bios", "pty path, BIOS method", endpoint::pty, true, false, "", false, true, "cat-pty", "pty"},
    {"telnet", "stdio,telnet on a socket pair", endpoint::socket, true, true, ",telnet", false, false, "cat-socket",
     "socket"},
    {"utf-8", "stdio,utf-8 on a pty", endpoint::pty, true, true, ",utf-8", false, false, "cat-pty", "stdio"},
};
constexpr int kind_count = int(sizeof kinds / sizeof kinds[0]);

// A null name, as in a row without a baseline, gives -1 just like an unknown one.
int kind_index(const char* name) {
    for (int i = 0; i < kind_count; i++)
        if (name && std::string(name) == kinds[i].name) return i;
    return -1;
}

// Opens the display file, so the clock does not start on anything the door sends before it.
const std::string start_mark = "RZBENCH START";
const std::string end_mark = "Press (Enter) to continue:";

// Lines of 78 printable characters and CR LF; every 8th starts with a colour code, which
// the title screen shows as text, and every 16th is a row of code page 437 box drawing.
std::string display_file(size_t bytes) {
    std::string out = start_mark + "\r\n";
    const std::string letters = "The quick brown fox jumps over the lazy dog; 0123456789 rhymes & mazes! ";
    // Lines are added until the size is reached, so the file runs slightly over. For 5,000,000
    // bytes, 15 bytes of start line and 62,500 lines of 80 make 5,000,015, and the closing line
    // brings it to 5,000,028.
    for (int i = 1; out.size() < bytes; i++) {
        std::string line;
        if (i % 16 == 15) {
            // One corner, 76 bars and one corner keep this row at 78 bytes like the others.
            line = "\xc9" + std::string(76, '\xcd') + "\xbb";
        } else {
            char number[16];
            // The number makes the lines differ, and the fill below begins one letter further on
            // in each line.
            std::snprintf(number, sizeof number, "%s%06d ", i % 8 == 0 ? "@X1F" : "", i);
            line = number;
            while (line.size() < 78) line += letters[(line.size() + size_t(i)) % letters.size()];
        }
        out += line + "\r\n";
    }
    return out + "RZBENCH END\r\n";
}

struct run_result {
    // Set only when the whole output was seen; seconds has no meaning without it.
    bool ok = false;
    bool refused = false;  // the door ended, or sent nothing, before the file
    double seconds = 0;
    size_t caller_bytes = 0;
    size_t console_bytes = 0;
};

// Reads the caller's line (and the console) until the end mark follows the start mark.
// `expected` > 0 (cat): done after that many bytes instead.
run_result time_output(pid_t pid, int caller_fd, int console_fd, size_t expected) {
    run_result r;
    // Cut to 64 bytes after each read. That is more than either mark (13 and 26 characters), so
    // one split between two reads can still be joined.
    std::string recent;  // the tail of what came, where a mark may begin
    bool started = false;
    double t0 = 0, last_progress = now_seconds();
    const double start_limit = now_seconds() + 30;
    for (;;) {
        pollfd polls[2] = {{caller_fd, POLLIN, 0}, {console_fd, POLLIN, 0}};
        int ready = poll(polls, console_fd >= 0 ? 2 : 1, 200);
        double now = now_seconds();
        if (ready <= 0) {
            // The bench holds door_fd open too, so the caller's end sees no hang-up when the
            // program exits, and its end has to be asked for. Asking only when the line is quiet
            // lets output still waiting be read first. For cat the byte count decides instead.
            if (process_ended(pid) && expected == 0) {
                r.refused = !started;
                return r;
            }
            // Two limits: 30 s for the start, then 60 s without a byte from the caller's line.
            if ((!started && now > start_limit) || now - last_progress > 60) {
                r.refused = !started;
                return r;
            }
            continue;
        }
        char buf[65536];
        // The console is read on the same turn as the caller's line, so that neither can fill up
        // and hold back the other.
        if (console_fd >= 0 && (polls[1].revents & POLLIN)) {
            ssize_t n = read(console_fd, buf, sizeof buf);
            if (n > 0) r.console_bytes += size_t(n);
        }
        if (!(polls[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        ssize_t n = read(caller_fd, buf, sizeof buf);
        if (n <= 0) return r;
        last_progress = now;
        if (expected > 0) {
            // cat has no start mark to wait for, so its clock starts at the first bytes.
            if (!started) t0 = now;
            started = true;
            r.caller_bytes += size_t(n);
            if (r.caller_bytes >= expected) break;
            continue;
        }
        size_t old = recent.size();
        recent.append(buf, size_t(n));
        if (!started) {
            size_t at = recent.find(start_mark);
            if (at == std::string::npos) {
                if (recent.size() > 64) recent.erase(0, recent.size() - 64);
                continue;
            }
            started = true;
            t0 = now;
            // Drops what came before the mark, so that caller_bytes counts from the file's first
            // byte.
            recent.erase(0, at);
            r.caller_bytes = recent.size();
        } else {
            r.caller_bytes += size_t(n);
        }
        // Looks only at the new bytes and the 26 before them: with 64 old bytes the search starts
        // at 38, which still catches a prompt split across two reads.
        if (recent.find(end_mark, old > end_mark.size() ? old - end_mark.size() : 0) != std::string::npos) break;
        if (recent.size() > 64) recent.erase(0, recent.size() - 64);
    }
    r.seconds = now_seconds() - t0;
    r.ok = true;
    return r;
}

run_result run_cat(const run_kind& k, const std::string& path, size_t size) {
    run_result r;
    bench_line line;
    if (!(k.line == endpoint::pty ? open_pty_line(line) : open_socket_line(line))) return r;
    process_start s;
    s.argv = {"/bin/cat", path};
    s.stdio_fd = line.door_fd;
    pid_t pid = start_process(s);
    // The exact file size can serve as the end because the pty is raw and adds no bytes; there is
    // no console, hence -1.
    r = time_output(pid, line.caller_fd, -1, size);
    stop_process(pid, {line.caller_fd}, 5);
    close_line(line);
    return r;
}

run_result run_door(const run_kind& k, const std::string& file) {
    run_result r;
    door_site site;
    // This must come before write(), which puts the configuration on disk.
    if (k.bios) site.config[0] = "BIOS";
    site.write();
    // Written after site.write(), so that the large file is the one left as the title screen.
    write_file(site.work() + "/rz.scr", file);
    bench_line line, console;
    if (!(k.line == endpoint::pty ? open_pty_line(line) : open_socket_line(line))) return r;
    if (k.console && !open_pty_line(console)) {
        close_line(line);
        return r;
    }
    process_start s;
    s.argv = {door_program(), "RZ.CNF", "C:\\PCB"};
    s.cwd = site.work();
    // Kept in the site's directory, so it has to be read while site still exists, as is done
    // below.
    s.stderr_path = site.work() + "/bench.err";
    s.env = {"LINTEL_DRIVE_C=" + site.root(), "LINTEL_CONSOLE=" + (k.console ? console.door_path : "none"),
             "LINTEL_COM1=" + (k.stdio ? std::string("stdio") : line.door_path) + k.options};
    if (k.stdio) s.stdio_fd = line.door_fd;
    pid_t pid = start_process(s);
    // Zero selects the search for the marks. The door may add or convert bytes on some rows, so
    // its output cannot be judged by the file's size.
    r = time_output(pid, line.caller_fd, console.caller_fd, 0);
    std::vector<int> fds = {line.caller_fd};
    if (console.caller_fd >= 0) fds.push_back(console.caller_fd);
    // Its close-down is not measured: it gets 2 s, then it is killed.
    stop_process(pid, fds, 2);
    // A refusal is shown in the table; this message is for a door that began the screen and did
    // not finish it.
    if (!r.ok && !r.refused) {
        std::fprintf(stderr, "rz_throughput_bench: %s: no complete screen; the door's standard error:\n%s\n",
                     k.name, read_file(s.stderr_path).c_str());
    }
    close_line(line);
    close_line(console);
    return r;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    // An even count takes the mean of the middle two: 1, 2, 4 and 9 give 3.
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct row_figures {
    bool wanted = false;
    bool refused = false;
    std::vector<double> seconds;
    std::vector<double> console_bytes;
    // One successful run is enough; the median is then taken over the runs that worked.
    bool measured() const { return !refused && !seconds.empty(); }
};

// "0.083 (12.1x slower)": the door's speed as a fraction of the baseline's.
std::string ratio_text(const row_figures& door, const row_figures* base) {
    if (!base || !base->measured() || !door.measured()) return "";
    // Seconds are inverse to speed, so the baseline goes on top: 0.10 s for cat and 1.21 s for the
    // door give 0.083, and 1 / 0.083 is the 12.1 shown as slower.
    double speed = median(base->seconds) / median(door.seconds);
    char text[64];
    if (speed < 1) std::snprintf(text, sizeof text, "%.3f (%.1fx slower)", speed, 1 / speed);
    else std::snprintf(text, sizeof text, "%.3f", speed);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    signal(SIGPIPE, SIG_IGN);
    double megabytes = 5;
    int repeat = 3;
    std::vector<std::string> only;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--megabytes") megabytes = std::atof(next().c_str());
        else if (a == "--repeat") repeat = std::max(1, std::atoi(next().c_str()));
        else if (a == "--only") only.push_back(next());
        else {
            std::fprintf(stderr, a == "--help" ? "%s" : "rz_throughput_bench: unknown option\n%s", usage);
            return a == "--help" ? 0 : 2;
        }
    }

    row_figures rows[kind_count];
    for (int i = 0; i < kind_count; i++) rows[i].wanted = only.empty();
    for (const std::string& name : only) {
        int i = kind_index(name.c_str());
        if (i < 0) {
            std::fprintf(stderr, "rz_throughput_bench: no row named %s\n%s", name.c_str(), usage);
            return 2;
        }
        rows[i].wanted = true;
        // A row picked by --only brings in the rows it is compared with, or its ratios would be
        // blank: bios adds cat-pty and pty.
        for (const char* base : {kinds[i].cat_row, kinds[i].raw_row})
            if (kind_index(base) >= 0) rows[kind_index(base)].wanted = true;
    }

    const std::string file = display_file(size_t(megabytes * 1e6));
    const std::string cat_dir = make_temp_dir("rzbench");
    const std::string cat_path = cat_dir + "/rz.scr";
    write_file(cat_path, file);

    // Rounds are the outer loop, so a slow spell of the machine is spread over all rows instead of
    // falling on one.
    for (int round = 0; round < repeat; round++) {
        for (int i = 0; i < kind_count; i++) {
            row_figures& row = rows[i];
            if (!row.wanted || row.refused) continue;
            run_result r = kinds[i].door ? run_door(kinds[i], file) : run_cat(kinds[i], cat_path, file.size());
            // A refusal counts only before the first success; the row is then skipped in the later
            // rounds, which saves waiting for it again.
            if (r.refused && row.seconds.empty()) row.refused = true;
            if (!r.ok) continue;
            row.seconds.push_back(r.seconds);
            row.console_bytes.push_back(double(r.console_bytes));
        }
    }
    std::remove(cat_path.c_str());
    // rmdir() takes only an empty directory, so the file has to go first.
    rmdir(cat_dir.c_str());

    std::printf("%.1f MB display file as the title screen; seconds from its first byte to the pause after it,\n"
                "median of %d runs; speed = baseline seconds / seconds (1 = as fast as the baseline)\n\n",
                double(file.size()) / 1e6, repeat);
    std::printf("%-10s %-36s %9s  %-24s  %-24s  %s\n", "row", "line", "seconds", "speed vs cat", "speed vs raw row",
                "console drawn");
    for (int i = 0; i < kind_count; i++) {
        const row_figures& row = rows[i];
        if (!row.wanted) continue;
        if (!row.measured()) {
            std::printf("%-10s %-36s %9s  %s\n", kinds[i].name, kinds[i].label, "n/a",
                        row.refused ? "(the door refused this line)" : "(not measured)");
            continue;
        }
        int cat = kind_index(kinds[i].cat_row), raw = kind_index(kinds[i].raw_row);
        // An empty text, for no raw row or one not measured, also leaves out the name in front.
        std::string vs_raw = ratio_text(row, raw >= 0 ? &rows[raw] : nullptr);
        if (!vs_raw.empty()) vs_raw = std::string(kinds[raw].name) + ": " + vs_raw;
        char drawn[32] = "";
        if (kinds[i].console) std::snprintf(drawn, sizeof drawn, "%.1f MB", median(row.console_bytes) / 1e6);
        std::printf("%-10s %-36s %9.3f  %-24s  %-24s  %s\n", kinds[i].name, kinds[i].label, median(row.seconds),
                    ratio_text(row, cat >= 0 ? &rows[cat] : nullptr).c_str(), vs_raw.c_str(), drawn);
    }
    return 0;
}
