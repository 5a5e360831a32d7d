// rzdrop as BBS hosts run it: a DOOR32.SYS with a telnet socket or a serial handle, a
// DOOR.SYS with the caller on standard input and output; the game played through, the
// caller's record kept under the drop file's name, the private system directory gone.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "rz_version.h"
#include "tests/e2e/door_site.h"
#include "tests/e2e/e2e_support.h"

namespace {

namespace fs = std::filesystem;

// Whether rzdoor's line takes the telnet option (an older one refuses it at start-up).
bool telnet_option_supported() {
    static int known = -1;
    if (known >= 0) return known == 1;
    door_site site;
    site.write();
    pty_process p;
    spawn_options o;
    o.program = std::string(RZ_BIN_DIR) + "/rzdoor";
    o.args = {"RZ.CNF", "C:\\PCB"};
    o.env = {"LINTEL_DRIVE_C=" + site.root(), "LINTEL_COM1=stdio,telnet", "LINTEL_CONSOLE=none"};
    o.cwd = site.work();
    known = pty_spawn(p, o) && pty_wait_for(p, kEnterText, 10000) ? 1 : 0;
    pty_kill(p);
    return known == 1;
}

std::string crlf_lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    return text;
}

// How the caller's line reaches rzdrop.
enum class line_way { descriptor_3, stdio };

class RzdropRun : public DoorE2E {
protected:
    std::string tmp;   // TMPDIR of rzdrop, where its private system directory goes
    bool telnet_client = false;
    size_t negotiated = 0;  // telnet commands answered up to here in door.seen

    void SetUp() override {
        signal(SIGPIPE, SIG_IGN);
        site.questions = {{"Overweight feline", "FAT", "CAT"}};
        site.write();
        tmp = site.root() + "/tmp";
        fs::create_directories(tmp);
    }

    std::string drop_path(const std::string& name) const { return site.root() + "/" + name; }

    // Starts rzdrop with the caller's end `line` on descriptor 3 or on standard I/O.
    bool start(const std::string& drop_file, int ours, int theirs, line_way way, std::vector<std::string> env = {}) {
        std::vector<std::string> full_env = {"PATH=/usr/bin:/bin", "HOME=/tmp", "TERM=xterm", "TMPDIR=" + tmp};
        if (way == line_way::descriptor_3) full_env.push_back("LINTEL_CONSOLE=none");
        for (auto& e : env) full_env.push_back(e);
        std::string program = std::string(RZ_BIN_DIR) + "/rzdrop";
        std::vector<std::string> args = {program, drop_path(drop_file), site.work() + "/RZ.CNF"};
        pid_t pid = fork();
        if (pid < 0) return false;
        if (pid == 0) {
            setsid();
            int line = fcntl(theirs, F_DUPFD, 10);
            close(theirs);
            close(ours);
            int nul = fcntl(open("/dev/null", O_RDWR), F_DUPFD, 10);
            if (way == line_way::stdio) {
                if (isatty(line)) ioctl(line, TIOCSCTTY, 0);
                dup2(line, 0);
                dup2(line, 1);
            } else {
                dup2(nul, 0);
                dup2(nul, 1);
                dup2(line, 3);
            }
            dup2(nul, 2);
            close(line);
            close(nul);
            std::vector<char*> envp, argv;
            for (auto& e : full_env) envp.push_back(const_cast<char*>(e.c_str()));
            envp.push_back(nullptr);
            for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execve(program.c_str(), argv.data(), envp.data());
            _exit(127);
        }
        close(theirs);
        door.pid = pid;
        door.master_fd = ours;
        return true;
    }

    // A telnet client's part of the negotiation: binary and suppress-go-ahead both ways,
    // the door's echo accepted, everything else refused.
    void answer_negotiation() {
        const std::string& s = door.seen;
        std::string reply;
        for (; negotiated + 2 < s.size(); negotiated++) {
            if (uint8_t(s[negotiated]) != 255) continue;
            uint8_t verb = uint8_t(s[negotiated + 1]), option = uint8_t(s[negotiated + 2]);
            bool wanted = option == 0 || option == 3 || (verb == 251 && option == 1);
            if (verb == 253) reply += {char(255), char(wanted ? 251 : 252), char(option)};       // DO
            else if (verb == 251) reply += {char(255), char(wanted ? 253 : 254), char(option)};  // WILL
            else continue;
            negotiated += 2;
        }
        if (!reply.empty()) pty_send(door, reply);
    }
    void reply(const std::string& prompt, const std::string& keys) {
        if (HasFatalFailure()) return;
        ASSERT_TRUE(pty_wait_for(door, prompt, 15000))
            << "no \"" << prompt << "\"; the caller saw:\n" << visible(door.seen.substr(door.seen.size() > 1500 ? door.seen.size() - 1500 : 0));
        if (telnet_client) answer_negotiation();
        // A telnet client sends Enter as CR NUL.
        pty_send(door, keys + (telnet_client ? std::string("\r\0", 2) : std::string("\r")));
    }

    // One won game from the title screen to the hand-back.
    void play_winning_game() {
        reply(kEnterText, "");
        reply("Do you need help?", "");
        reply("Enter your first letter", "f");
        reply("Enter your second letter", "a");
        reply("Enter your third letter", "t");
        reply(kEnterText, "");
        reply("Q)  >  ", "2");
        reply("Enter your guess for Word 2  > ", "cat");
        reply(kEnterText, "");
        ASSERT_TRUE(pty_wait_for(door, "You now have 500 points."));
        reply(kEnterText, "");
        reply("Would you like to play again ", "n");
        reply("(y/N)", "n");
        reply("(Y/n)", "n");
        reply("(y/N)", "n");
        ASSERT_TRUE(pty_wait_for(door, "Thank you for playing"));
    }

    void expect_player(const std::string& name, int points) {
        // Record 0 is the file's own SYSOP record; the caller comes after it.
        std::vector<player> players = read_players(site.work() + "/rz.usr");
        ASSERT_EQ(players.size(), 2u);
        EXPECT_EQ(players[1].name, name);
        EXPECT_EQ(players[1].points, points);
    }
    bool tmp_is_empty() const { return fs::is_empty(tmp); }
};

std::string door32(int comm_type, int handle, int minutes) {
    return crlf_lines({std::to_string(comm_type), std::to_string(handle), "38400", "Test Host 1.0", "9", "Lee Marsh",
                       "Night Heron", "50", std::to_string(minutes), "1", "2"});
}

// A host's socket may be a raw relay: the door sends not one telnet byte onto it, and the
// client's Enter as a telnet client sends it (CR NUL) is still one Enter.
TEST_F(RzdropRun, Door32SocketIsPassiveTelnetAndPlaysAWholeGame) {
    write_file(drop_path("DOOR32.SYS"), door32(2, 3, 60));
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    telnet_client = true;
    ASSERT_TRUE(start("DOOR32.SYS", sv[0], sv[1], line_way::descriptor_3));
    play_winning_game();
    EXPECT_EQ(pty_wait_exit(door), 0);
    EXPECT_EQ(door.seen.find('\xff'), std::string::npos) << "a telnet command reached a raw relay";
    expect_player("Night Heron", 500);  // the alias
    EXPECT_TRUE(tmp_is_empty());
}

// The caller on standard input and output: DOOR.SYS on COM1, and DOOR32.SYS with the handle
// -1 that hosts sharing no socket write (no LINTEL_COM1 needed).
TEST_F(RzdropRun, TheCallerOnStandardInputAndOutputPlaysAWholeGame) {
    const std::pair<const char*, std::string> cases[] = {
        {"DOOR.SYS", crlf_lines({"COM1:", "38400", "8", "1", "38400", "Y", "Y", "Y", "Y", "Sam Okafor", "Riverton", "1",
                                 "2", "", "20", "1", "", "3600", "60", "GR", "0"})},
        {"door32.sys", crlf_lines({"2", "-1", "38400", "Host", "9", "Sam Okafor", "", "50", "60", "1", "2"})},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        door = pty_process{};
        fs::remove(site.work() + "/rz.usr");
        write_file(drop_path(name), text);
        int master = -1, slave = -1;
        winsize ws{};
        ws.ws_row = 25;
        ws.ws_col = 80;
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &ws), 0);
        ASSERT_TRUE(start(name, master, slave, line_way::stdio));
        play_winning_game();
        EXPECT_EQ(pty_wait_exit(door), 0);
        expect_player("Sam Okafor", 500);
        EXPECT_TRUE(tmp_is_empty());
        fs::remove(drop_path(name));
    }
}

// True once every holder of the directory's lock is gone (the door has ended), within 15 s.
bool unheld_soon(const fs::path& dir) {
    for (int i = 0; i < 300; i++) {
        int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0) return false;
        bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
        close(fd);
        if (free) return true;
        usleep(50000);
    }
    return false;
}

// Hosts escalate to SIGKILL: the door is hung up all the same, saves the caller, and the next
// rzdrop removes the private directory that the killed one left.
TEST_F(RzdropRun, AKilledRzdropHangsTheDoorUpAndTheNextOneCleansUp) {
    write_file(drop_path("DOOR32.SYS"), door32(2, 3, 60));
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    telnet_client = true;
    ASSERT_TRUE(start("DOOR32.SYS", sv[0], sv[1], line_way::descriptor_3));
    reply(kEnterText, "");
    reply("Do you need help?", "");
    ASSERT_TRUE(pty_wait_for(door, "Enter your first letter", 15000));
    ASSERT_EQ(kill(door.pid, SIGKILL), 0);
    EXPECT_EQ(pty_wait_exit(door), 128 + SIGKILL);
    // The door ends the call and closes the line: our end reads the end of file.
    bool closed = false;
    for (int i = 0; i < 300 && !closed; i++) {
        pollfd pfd{door.master_fd, POLLIN, 100};
        char buf[4096];
        if (poll(&pfd, 1, 100) > 0) closed = read(door.master_fd, buf, sizeof buf) <= 0;
    }
    EXPECT_TRUE(closed) << "the door went on after rzdrop was killed";
    std::vector<player> players = read_players(site.work() + "/rz.usr");
    ASSERT_EQ(players.size(), 2u);
    EXPECT_EQ(players[1].name, "Night Heron");
    // The caller log outlives the private directory, beside the door's files.
    std::string log = read_file(site.work() + "/CALLER");
    EXPECT_NE(log.find("Night Heron"), std::string::npos) << log;
    std::vector<fs::path> left;
    for (const auto& e : fs::directory_iterator(tmp)) left.push_back(e.path());
    ASSERT_EQ(left.size(), 1u);
    ASSERT_TRUE(unheld_soon(left[0]));

    // The next rzdrop (here one that finds its drop file malformed) removes it first.
    write_file(drop_path("DOOR32.SYS"), "7\r\n0\r\n");
    door = pty_process{};
    int nul = open("/dev/null", O_RDWR);
    ASSERT_TRUE(start("DOOR32.SYS", -1, nul, line_way::descriptor_3));
    EXPECT_EQ(pty_wait_exit(door), 2);
    EXPECT_TRUE(tmp_is_empty());
}

// The minutes the host gave are the call's: the door warns with what is left and ends the
// call on the time limit, the caller's record saved, as under PCBoard. (The whole-minute
// clock makes 1 minute end at the next minute; 3 minutes are checked by their warning.)
TEST_F(RzdropRun, SlowDoor32MinutesLeftAreTheCallsTimeLimit) {
    for (int minutes : {3, 1}) {
        SCOPED_TRACE(minutes);
        door = pty_process{};
        fs::remove(site.work() + "/rz.usr");
        int master = -1, slave = -1;
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        write_file(drop_path("DOOR32.SYS"), door32(1, 3, minutes));
        // A start in a minute's last seconds would reach the warning in the next minute, with
        // nothing left: start early in a minute (a slow machine or an emulator needs the room).
        int second = int(std::time(nullptr) % 60);
        if (second > 40) std::this_thread::sleep_for(std::chrono::seconds(61 - second));
        ASSERT_TRUE(start("DOOR32.SYS", master, slave, line_way::descriptor_3));
        reply(kEnterText, "");
        std::string warning = "Warning: Automatic disconnect in (" + std::to_string(minutes) + ") minute" +
                              (minutes == 1 ? "! " : "s! ");
        ASSERT_TRUE(pty_wait_for(door, warning)) << visible(door.seen);
        if (minutes == 1) {
            ASSERT_TRUE(pty_wait_for(door, "Time Limit Exceeded!", 75000)) << visible(door.seen);
        } else {
            pty_hang_up(door);  // the caller goes: the door ends as a dropped call
        }
        EXPECT_EQ(pty_wait_exit(door, 30000), 0);
        EXPECT_TRUE(tmp_is_empty());
    }
}

// rzdrop with its standard output and error on pipes, everything else on /dev/null.
struct rzdrop_result {
    std::string out, err;
    int code = -1;
};
rzdrop_result run_rzdrop_captured(const std::vector<std::string>& args, const std::string& tmp) {
    int out[2], err[2];
    rzdrop_result r;
    if (pipe(out) != 0 || pipe(err) != 0) return r;
    std::string program = std::string(RZ_BIN_DIR) + "/rzdrop";
    std::vector<std::string> argv_text = {program};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::string tmpdir = "TMPDIR=" + tmp;
    pid_t pid = fork();
    if (pid == 0) {
        int nul = open("/dev/null", O_RDWR);
        dup2(nul, 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        close(out[0]);
        close(err[0]);
        std::vector<char*> argv;
        for (auto& a : argv_text) argv.push_back(a.data());
        argv.push_back(nullptr);
        char* envp[] = {tmpdir.data(), nullptr};
        execve(program.c_str(), argv.data(), envp);
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    char buf[512];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) r.out.append(buf, size_t(n));
    for (ssize_t n; (n = read(err[0], buf, sizeof buf)) > 0;) r.err.append(buf, size_t(n));
    close(out[0]);
    close(err[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// A drop file it cannot read, or that is no small regular file, starts nothing and leaves
// nothing; no arguments give the usage; --help and --version answer on standard output.
TEST_F(RzdropRun, ErrorsExitWithTwoAndHelpAndVersionWithZero) {
    for (const char* sub : {"short", "fifo", "zero", "big", "loop"}) fs::create_directories(drop_path(sub));
    write_file(drop_path("short/DOOR32.SYS"), "7\r\n0\r\n");
    ASSERT_EQ(mkfifo(drop_path("fifo/DOOR32.SYS").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", drop_path("zero/DOOR32.SYS"));
    write_file(drop_path("big/DOOR32.SYS"), std::string(1 << 20, '1'));
    fs::create_symlink(drop_path("loop/DOOR32.SYS"), drop_path("loop/DOOR32.SYS"));
    std::string cnf = site.work() + "/RZ.CNF";
    struct error_case {
        std::vector<std::string> args;
        int code;
        std::string out, err;  // the start of each
    };
    auto drop_error = [&](const char* sub, const char* why) {
        return "rzdrop: " + drop_path(sub) + "/DOOR32.SYS: cannot be read as a drop file (" + why + ")\n";
    };
    const error_case cases[] = {
        {{}, 2, "", "usage: rzdrop [--system-dir DIR] [--dat FILE] [--line OPTIONS] [--real-name]"},
        {{"--help"}, 0, "usage: rzdrop [--system-dir DIR]", ""},
        {{"--version"}, 0, "rzdrop " RZ_VERSION "\n", ""},
        {{"--line", "utf8", drop_path("short/DOOR32.SYS"), cnf}, 2, "", "rzdrop: --line: unknown option \"utf8\""},
        {{drop_path("short/DOOR32.SYS"), cnf}, 2, "",
         "rzdrop: " + drop_path("short/DOOR32.SYS") + " line 3: missing (the file ends after 2 lines of 11)\n"},
        {{drop_path("fifo/DOOR32.SYS"), cnf}, 2, "", drop_error("fifo", "not a regular file but a FIFO")},
        {{drop_path("zero/DOOR32.SYS"), cnf}, 2, "", drop_error("zero", "not a regular file but a character device")},
        {{drop_path("big/DOOR32.SYS"), cnf}, 2, "", drop_error("big", "1048576 bytes, more than 8192")},
        {{drop_path("loop/DOOR32.SYS"), cnf}, 2, "", drop_error("loop", "too many levels of symbolic links")},
    };
    for (const error_case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args.back());
        rzdrop_result r = run_rzdrop_captured(c.args, tmp);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.out.substr(0, c.out.size()), c.out);
        EXPECT_EQ(r.err.substr(0, c.err.size()), c.err);
        if (c.err.empty()) {
            EXPECT_EQ(r.err, "");
        }
    }
    EXPECT_TRUE(tmp_is_empty());
    EXPECT_FALSE(file_exists(site.work() + "/rz.usr"));
}

}  // namespace

namespace {

// A free loopback port for a server the test starts.
int free_port() {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        close(s);
        return -1;
    }
    close(s);
    return ntohs(a.sin_port);
}

bool on_path(const char* program) {
    for (const char* dir : {"/usr/bin/", "/bin/", "/usr/local/bin/"})
        if (access((std::string(dir) + program).c_str(), X_OK) == 0) return true;
    return false;
}

class ServeRun : public ::testing::Test {
protected:
    std::string tmp;
    pty_process server, caller;

    void SetUp() override { tmp = make_temp_dir("serve"); }
    void TearDown() override {
        print_trace(caller, "the telnet caller saw");
        print_trace(server, "the server's terminal");
        pty_kill(caller);
        if (server.pid > 0) {
            kill(-server.pid, SIGTERM);  // socat and every connection's door
            pty_wait_exit(server, 15000);
        }
        pty_kill(server);
        std::error_code ignored;
        fs::remove_all(tmp, ignored);
    }

    // scripts/serve on the port, up and listening; *demo gets its files' directory.
    void start_server(int port, std::string* demo) {
        spawn_options o;
        o.program = std::string(RZ_SOURCE_DIR) + "/scripts/serve";
        o.args = {std::to_string(port)};
        o.env = {"RZ_BIN_DIR=" + std::string(RZ_BIN_DIR), "TMPDIR=" + tmp, "PATH=/usr/bin:/bin"};
        ASSERT_TRUE(pty_spawn(server, o));
        ASSERT_TRUE(pty_wait_for(server, "Ctrl-C stops the server", 30000)) << visible(server.seen);
        size_t at = server.seen.find("(files in ");
        ASSERT_NE(at, std::string::npos);
        *demo = server.seen.substr(at + 10, server.seen.find(')', at) - at - 10);
    }

    // Debian's telnet on a pty, connected to the server once it listens.
    bool dial(int port) {
        for (int attempt = 0; attempt < 50; attempt++) {
            pty_kill(caller);
            caller = pty_process{};
            spawn_options o;
            o.program = "/usr/bin/telnet";
            o.args = {"127.0.0.1", std::to_string(port)};
            if (!pty_spawn(caller, o)) return false;
            if (pty_wait_for(caller, "Your name (Enter for a guest): ", 5000)) return true;
            // Not listening yet: telnet gives up at once (its message goes to standard error).
            if (pty_wait_exit(caller, 1000) == -1) return false;
        }
        return false;
    }
    void expect(const std::string& text, int ms = 15000) {
        ASSERT_TRUE(pty_wait_for(caller, text, ms)) << "no \"" << text << "\"";
    }
    // Waits (bounded) until no call is left and rz.usr holds `name` as record `index`.
    bool door_ended_with_record(const std::string& demo, size_t index, const std::string& name) {
        for (int i = 0; i < 200; i++) {
            std::vector<player> players = read_players(demo + "/door/rz.usr");
            if (calls_cleaned_up() && players.size() == index + 1 && players[index].name == name) return true;
            pty_drain(server, 100);  // waits on the server's terminal meanwhile
        }
        return false;
    }
    // The calls' own directories (rzdrop's system directory, the call's drop file) are gone.
    bool calls_cleaned_up() const {
        for (const auto& e : fs::directory_iterator(tmp)) {
            std::string name = e.path().filename().string();
            if (name.rfind("rzdrop.", 0) == 0 || name.rfind("rhymaze-call.", 0) == 0) return false;
        }
        return true;
    }
};

TEST_F(ServeRun, SlowTelnetCallerPlaysToTheFirstClueHangsUpAndTheServerServesTheNext) {
    if (!on_path("socat") || !on_path("telnet")) GTEST_SKIP() << "socat or telnet is not installed";
    if (!telnet_option_supported()) GTEST_SKIP() << "rzdoor's line does not take the telnet option yet";
    int port = free_port();
    ASSERT_GT(port, 0);
    std::string demo;
    ASSERT_NO_FATAL_FAILURE(start_server(port, &demo));

    ASSERT_TRUE(dial(port)) << visible(caller.seen);
    // telnet starts in line mode on its terminal (left raw, so a line ends with LF); once
    // the door has negotiated, every key goes as typed.
    pty_send(caller, "Tess Tester\n");
    expect(kEnterText);
    pty_send(caller, "\r");
    expect("Do you need help?");
    pty_send(caller, "\r");
    expect("Here is the Clue");
    expect("Enter your first letter");
    pty_hang_up(caller);
    pty_wait_exit(caller, 10000);

    // The door of that connection ends: the caller's record is kept, its directories go.
    EXPECT_TRUE(door_ended_with_record(demo, 1, "Tess Tester"));

    // The server still answers: a guest this time, the server's second call.
    ASSERT_TRUE(dial(port)) << visible(caller.seen);
    pty_send(caller, "\n");
    expect(kEnterText);
    pty_hang_up(caller);
    pty_wait_exit(caller, 10000);
    EXPECT_TRUE(door_ended_with_record(demo, 2, "GUEST 2"));
}

// A raw client's bytes, read until `text` is seen or the time is up; it answers nothing.
bool raw_wait_for(int fd, std::string& seen, const std::string& text, int timeout_ms) {
    for (int waited = 0; seen.find(text) == std::string::npos; waited += 50) {
        if (waited >= timeout_ms) return false;
        pollfd pfd{fd, POLLIN, 0};
        if (poll(&pfd, 1, 50) <= 0) continue;
        char buf[1024];
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) return false;
        seen.append(buf, size_t(n));
    }
    return true;
}

// A burst of 50 callers at once all get the prompt; each hangs up without a name, and none of
// them becomes a call (no GUEST record), every call's directory gone.
TEST_F(ServeRun, ABurstOfCallersAllGetThePromptAndThoseWithoutANameMakeNoCall) {
    if (!on_path("socat")) GTEST_SKIP() << "socat is not installed";
    int port = free_port();
    ASSERT_GT(port, 0);
    std::string demo;
    ASSERT_NO_FATAL_FAILURE(start_server(port, &demo));
    constexpr int callers = 50;
    int fds[callers];
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The server says it serves just before socat listens: the first caller may try again.
    for (int attempt = 0;; attempt++) {
        fds[0] = socket(AF_INET, SOCK_STREAM, 0);
        if (connect(fds[0], reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) break;
        close(fds[0]);
        ASSERT_LT(attempt, 100) << "the server never listened";
        pty_drain(server, 50);
    }
    for (int i = 1; i < callers; i++) {
        fds[i] = socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_EQ(connect(fds[i], reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    }
    int prompted = 0;
    for (int fd : fds) {
        std::string seen;
        if (raw_wait_for(fd, seen, "Your name (Enter for a guest): ", 30000)) prompted++;
    }
    EXPECT_EQ(prompted, callers);
    for (int fd : fds) close(fd);
    bool ended = false;
    for (int i = 0; i < 300 && !ended; i++) {
        ended = calls_cleaned_up();  // every prompted call has its directory until it ends
        pty_drain(server, 100);
    }
    EXPECT_TRUE(ended);
    EXPECT_EQ(read_file(demo + "/node.count"), "50\n");
    EXPECT_EQ(read_players(demo + "/door/rz.usr").size(), 0u);
}

// A port that is taken is one clear line and exit code 1, with nothing made.
TEST_F(ServeRun, APortInUseIsOneLineAndNothingIsMade) {
    if (!on_path("socat")) GTEST_SKIP() << "socat is not installed";
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len), 0);
    int port = ntohs(a.sin_port);
    spawn_options o;
    // Its standard error on the terminal too.
    o.program = "/bin/sh";
    o.args = {"-c", "exec \"$0\" \"$1\" 2>&1", std::string(RZ_SOURCE_DIR) + "/scripts/serve", std::to_string(port)};
    o.env = {"RZ_BIN_DIR=" + std::string(RZ_BIN_DIR), "TMPDIR=" + tmp, "PATH=/usr/bin:/bin"};
    ASSERT_TRUE(pty_spawn(server, o));
    std::string line = "scripts/serve: port " + std::to_string(port) + " on 127.0.0.1 is already in use\n";
    EXPECT_TRUE(pty_wait_for(server, line));
    EXPECT_EQ(pty_wait_exit(server, 15000), 1);
    EXPECT_EQ(server.seen, line);
    EXPECT_TRUE(fs::is_empty(tmp));
    close(listener);
}

}  // namespace
