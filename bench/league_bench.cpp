// rzleague's import and bulletin for a league of many large boards, timed as the built
// program in a child process and set beside reading the same bytes in the same run; the
// child's peak memory shows whether memory grows with the league.
#include <sodium.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "tools/rzleague/league_config.h"
#include "tools/rzleague/league_packet.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* usage =
    "usage: rz_league_bench [--boards N] [--players N] [--repeat N]\n"
    "\n"
    "Makes a league of N member boards (default 100) with a signed packet of --players\n"
    "players each (default 10000) in the inbound and times `rzleague import` merging them\n"
    "into an empty league.dat, then `rzleague bulletin` over it, each against reading the same\n"
    "bytes (the packets; league.dat) in the same run. A quarter and a half of the league are\n"
    "measured too: time per byte and peak memory should stay flat as the league grows.\n"
    "The import checks each packet's signature when it judges it and again when it merges it\n"
    "(the bytes merged are the bytes checked); `check s` is one signature check of every packet.\n"
    "Each figure is the median of --repeat runs (default 3).\n";

struct child_result {
    double seconds = 0;
    long max_rss_kb = 0;
    int status = -1;
};

// Runs rzleague COMMAND in dir; its wall time and peak resident memory (which counts this
// process's own before the exec, a few MB).
child_result run_rzleague(const fs::path& dir, const char* command) {
    std::string program = std::string(RZ_BIN_DIR) + "/rzleague";
    double start = now_seconds();
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        FILE* quiet = std::freopen("/dev/null", "w", stderr);
        (void)quiet;
        execl(program.c_str(), "rzleague", command, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    child_result r;
    r.seconds = now_seconds() - start;
    r.max_rss_kb = usage.ru_maxrss;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// Reads every file given, as the baseline of a step that reads them once.
double read_seconds(const std::vector<fs::path>& files, uint64_t* bytes) {
    static std::vector<char> block(1 << 16);
    double start = now_seconds();
    *bytes = 0;
    for (const fs::path& p : files) {
        FILE* f = std::fopen(p.c_str(), "rb");
        if (!f) continue;
        size_t n;
        while ((n = std::fread(block.data(), 1, block.size(), f)) > 0) *bytes += n;
        std::fclose(f);
    }
    return now_seconds() - start;
}

// Reads every packet and checks its signature once, with the key of no member: the share of
// the import that the signatures cost (the import checks each packet twice, see below).
double check_seconds(const std::vector<fs::path>& files) {
    uint8_t pk[league_public_key_size], sk[league_secret_key_size];
    crypto_sign_keypair(pk, sk);
    double start = now_seconds();
    for (const fs::path& p : files) {
        std::string bytes(fs::file_size(p), '\0');
        FILE* f = std::fopen(p.c_str(), "rb");
        if (!f) continue;
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
        std::fclose(f);
        if (packet_signature_good(bytes, pk)) std::fprintf(stderr, "rz_league_bench: a packet verified with a stranger's key\n");
    }
    return now_seconds() - start;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct league_fixture {
    fs::path dir;
    fs::path store;  // each member's packet, kept on disk so that this process stays small
    std::string config;
};

// The members' keys and packets, made once for the largest league.
league_fixture make_league(const fs::path& dir, int boards, int players) {
    league_fixture f;
    f.dir = dir / "door";
    f.store = dir / "packets";
    fs::create_directories(f.store);
    f.config = "league = Bench League\nboard = Home\naddress = 1:1/1\ninbound = in\noutbound = out\n";
    std::vector<league_player> roster(static_cast<size_t>(players));
    for (int m = 0; m < boards; m++) {
        uint8_t pk[league_public_key_size], sk[league_secret_key_size];
        crypto_sign_keypair(pk, sk);
        f.config += "member = 1:" + std::to_string(2 + m / 1000) + "/" + std::to_string(m % 1000) + " " +
                    hex_text(pk, sizeof pk) + " Board " + std::to_string(m) + "\n";
        for (int i = 0; i < players; i++) {
            roster[size_t(i)].name = "Player " + std::to_string(m) + "-" + std::to_string(i);
            roster[size_t(i)].points = (i * 7919 + m * 104729) % 100000;
            roster[size_t(i)].games_won = roster[size_t(i)].points / 500;
            roster[size_t(i)].last_date = "01-02-27";
        }
        packet_header h;
        h.league = "Bench League";
        h.sender.zone = 1;
        h.sender.net = uint16_t(2 + m / 1000);
        h.sender.node = uint16_t(m % 1000);
        h.sequence = 1;
        std::string bytes = write_packet(h, roster, sk);
        std::ofstream(f.store / ("p" + std::to_string(m) + ".rzl"), std::ios::binary)
            .write(bytes.data(), std::streamsize(bytes.size()));
    }
    return f;
}

// A door directory with the first `boards` members' packets in its inbound.
std::vector<fs::path> lay_out(const league_fixture& f, int boards) {
    fs::remove_all(f.dir);
    fs::create_directories(f.dir / "in");
    std::ofstream(f.dir / "league.cnf") << f.config;
    std::vector<fs::path> files;
    for (int m = 0; m < boards; m++) {
        std::string name = "p" + std::to_string(m) + ".rzl";
        fs::copy_file(f.store / name, f.dir / "in" / name);
        files.push_back(f.dir / "in" / name);
    }
    return files;
}

}  // namespace

int main(int argc, char** argv) {
    int boards = 100, players = 10000, repeat = 3;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if ((a == "--boards" || a == "--players" || a == "--repeat") && i + 1 < argc) {
            int v = std::atoi(argv[++i]);
            if (v < 1) v = 1;
            (a == "--boards" ? boards : a == "--players" ? players : repeat) = v;
        } else {
            std::fprintf(a == "--help" ? stdout : stderr, "%s", usage);
            return a == "--help" ? 0 : 2;
        }
    }
    if (sodium_init() < 0) return 1;
    fs::path dir = fs::temp_directory_path() / ("rz_league_bench_" + std::to_string(getpid()));
    league_fixture f = make_league(dir, boards, players);
    std::printf("rzleague import and bulletin, %d players a board; medians of %d runs\n", players, repeat);
    std::printf("%7s %9s | %9s %9s %7s %9s %9s | %9s %9s %7s %9s\n", "boards", "MB", "import s", "read s", "ratio",
                "check s", "peak MB", "bulletin", "read s", "ratio", "peak MB");
    for (int n : {std::max(1, boards / 4), std::max(1, boards / 2), boards}) {
        std::vector<double> import_s, import_read, import_check, bulletin_s, bulletin_read;
        long import_rss = 0, bulletin_rss = 0;
        uint64_t packet_bytes = 0, data_bytes = 0;
        for (int r = 0; r < repeat; r++) {
            std::vector<fs::path> files = lay_out(f, n);
            import_read.push_back(read_seconds(files, &packet_bytes));
            import_check.push_back(check_seconds(files));
            child_result imported = run_rzleague(f.dir, "import");
            if (imported.status != 0) {
                std::fprintf(stderr, "rz_league_bench: rzleague import exited with %d\n", imported.status);
                return 1;
            }
            import_s.push_back(imported.seconds);
            import_rss = std::max(import_rss, imported.max_rss_kb);
            bulletin_read.push_back(read_seconds({f.dir / "league.dat"}, &data_bytes));
            child_result listed = run_rzleague(f.dir, "bulletin");
            if (listed.status != 0) {
                std::fprintf(stderr, "rz_league_bench: rzleague bulletin exited with %d\n", listed.status);
                return 1;
            }
            bulletin_s.push_back(listed.seconds);
            bulletin_rss = std::max(bulletin_rss, listed.max_rss_kb);
        }
        double is = median(import_s), ir = median(import_read), bs = median(bulletin_s), br = median(bulletin_read);
        std::printf("%7d %9.1f | %9.3f %9.3f %7.1f %9.3f %9.1f | %9.3f %9.3f %7.1f %9.1f\n", n, packet_bytes / 1e6, is,
                    ir, is / ir, median(import_check), import_rss / 1024.0, bs, br, bs / br, bulletin_rss / 1024.0);
    }
    fs::remove_all(dir);
    return 0;
}
