// The fixture of the line's end-to-end tests: the real door with the caller on a pty named by
// LINTEL_COM1, the pty or a socket as standard input and output, or a socket passed as fd:3,
// with the caller's side of the conversation, the door's CPU time and the terminal's mode.
#pragma once
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/door_site.h"
#include "tests/e2e/e2e_support.h"


// User plus system CPU time of a process, in clock ticks.
inline long cpu_ticks(int pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    size_t close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream rest(stat.substr(close + 2));
    std::vector<std::string> fields;
    for (std::string w; rest >> w;) fields.push_back(w);
    // After the name: state is field 3, utime field 14, stime field 15.
    if (fields.size() < 13) return -1;
    return std::stol(fields[11]) + std::stol(fields[12]);
}

// tcp_fd: a loopback TCP connection, the door's end passed as fd:3 (the caller can reset it).
enum class line_kind { com1_pty, stdio_pty, socket_fd, stdio_socket, tcp_fd };

// A connected loopback TCP pair: ours, theirs.
inline bool tcp_pair(int* ours, int* theirs) {
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    bool ok = listener >= 0 && bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
              listen(listener, 1) == 0 && getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len) == 0;
    *ours = ok ? socket(AF_INET, SOCK_STREAM, 0) : -1;
    ok = ok && *ours >= 0 && connect(*ours, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    *theirs = ok ? accept(listener, nullptr, nullptr) : -1;
    if (listener >= 0) close(listener);
    return ok && *theirs >= 0;
}

inline bool is_raw(const termios& t) {
    return (t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN)) == 0 && (t.c_iflag & (ICRNL | IXON | ISTRIP)) == 0 &&
           (t.c_oflag & OPOST) == 0 && (t.c_cflag & CSIZE) == CS8;
}

inline bool same_mode(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 && cfgetispeed(&a) == cfgetispeed(&b) &&
           cfgetospeed(&a) == cfgetospeed(&b);
}

class LineRun : public DoorE2E {
protected:
    int line_slave = -1;  // the door's pty end, kept open here to look at its mode
    termios found_mode{};
    bool lost = false;
    std::string line_options;  // appended to LINTEL_COM1, e.g. ",telnet"

    void TearDown() override {
        DoorE2E::TearDown();
        if (line_slave >= 0) close(line_slave);
    }

    // Writes the site with the caller's page length (0: no More prompts).
    void write_site(int page_length = 0) {
        site.write();
        std::vector<uint8_t> users = site.dir.file("USERS");
        users[size_t(site.caller.record_number - 1) * 400 + 110] = uint8_t(page_length);
        pcboard_fixture::write_file(site.dir.pcb / "USERS", users);
    }

    // Starts the door with the caller on the given kind of line.
    bool start(line_kind kind) {
        signal(SIGPIPE, SIG_IGN);
        int ours = -1, theirs = -1;
        std::string slave_path;
        bool socket = kind == line_kind::socket_fd || kind == line_kind::stdio_socket || kind == line_kind::tcp_fd;
        bool stdio = kind == line_kind::stdio_pty || kind == line_kind::stdio_socket;
        bool on_fd3 = kind == line_kind::socket_fd || kind == line_kind::tcp_fd;
        if (kind == line_kind::tcp_fd) {
            if (!tcp_pair(&ours, &theirs)) return false;
        } else if (socket) {
            int sv[2];
            if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return false;
            ours = sv[0];
            theirs = sv[1];
        } else {
            winsize ws{};
            ws.ws_row = 25;
            ws.ws_col = 80;
            if (openpty(&ours, &theirs, nullptr, nullptr, &ws) != 0) return false;
            // Left as a fresh pty comes (cooked, echoing): the door makes its end raw.
            slave_path = ttyname(theirs);
            tcgetattr(theirs, &found_mode);
        }
        std::vector<std::string> env = {"PATH=/usr/bin:/bin", "HOME=/tmp", "TERM=xterm",
                                        "LINTEL_DRIVE_C=" + site.root()};
        if (kind == line_kind::com1_pty) env.push_back("LINTEL_COM1=" + slave_path + line_options);
        if (on_fd3) env.push_back("LINTEL_COM1=fd:3" + line_options);
        if (stdio && !line_options.empty()) env.push_back("LINTEL_COM1=stdio" + line_options);
        if (!stdio) env.push_back("LINTEL_CONSOLE=none");
        std::string program = std::string(RZ_BIN_DIR) + "/rzdoor";
        std::string work = site.work();
        std::vector<std::string> args = {program, "RZ.CNF", "C:\\PCB"};

        pid_t pid = fork();
        if (pid < 0) return false;
        if (pid == 0) {
            setsid();
            // Out of the way of the descriptors about to be set up.
            int line = fcntl(theirs, F_DUPFD, 10);
            close(theirs);
            close(ours);
            int nul = fcntl(open("/dev/null", O_RDWR), F_DUPFD, 10);
            if (stdio) {
                if (!socket) ioctl(line, TIOCSCTTY, 0);
                dup2(line, 0);
                dup2(line, 1);
                dup2(nul, 2);
            } else {
                dup2(nul, 0);
                dup2(nul, 1);
                dup2(nul, 2);
                if (on_fd3) dup2(line, 3);
            }
            close(line);
            close(nul);
            if (chdir(work.c_str()) != 0) _exit(126);
            std::vector<char*> envp, argv;
            for (auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
            envp.push_back(nullptr);
            for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execve(program.c_str(), argv.data(), envp.data());
            _exit(127);
        }
        if (socket) close(theirs);
        else line_slave = theirs;
        door.pid = pid;
        door.master_fd = ours;
        return true;
    }

    void wait(const std::string& text, int ms = 10000) {
        if (lost) return;
        lost = !pty_wait_for(door, text, ms);
        ASSERT_FALSE(lost) << "no \"" << visible(text) << "\"; the caller saw:\n"
                           << visible(door.seen.substr(door.seen.size() > 1500 ? door.seen.size() - 1500 : 0));
    }
    void send(const std::string& keys) {
        if (!lost) pty_send(door, keys);
    }
    void answer(const std::string& prompt, const std::string& reply) {
        wait(prompt);
        send(reply + "\r");
    }
    // Sends keys after all earlier output has arrived; the very next bytes must be `expected`.
    void expect_reply(const std::string& keys, const std::string& expected) {
        size_t from = door.seen.size();
        door.mark = from;
        send(keys);
        bool seen = pty_wait_for(door, expected, 5000);
        EXPECT_EQ(visible(door.seen.substr(from, expected.size())), visible(expected))
            << "after keys " << visible(keys) << (seen ? "" : " (never came)");
    }
    // CPU ticks the door uses while the test only reads for ms milliseconds.
    long ticks_while_idle(int ms) {
        long before = cpu_ticks(door.pid);
        pty_drain(door, ms);
        return cpu_ticks(door.pid) - before;
    }
    // Reads until nothing has arrived for a while (bounded); returns the bytes seen.
    size_t drain_until_quiet() {
        for (int i = 0; i < 20; i++) {
            size_t before = door.seen.size();
            pty_drain(door, 300);
            if (door.seen.size() == before) break;
        }
        return door.seen.size();
    }
    // From the start to the adoption display: help shown, no game, no winners, no comment.
    void reach_adoption() {
        answer(kEnterText, "");
        answer("Do you need help?", "y");
        answer(kEnterText, "");
        answer("Do you want to play (Y/n)", "n");
        answer("Do you want to see the list of winners? (Y/n)", "n");
        answer("Would you like to leave the Author or Sysop a comment? (y/N)", "n");
    }
    // A display long enough to be stopped in the middle: shown non-stop from its first More
    // prompt.
    static constexpr int long_display_lines = 25000;
    void start_long_adoption_display(line_kind kind) {
        site.config[9] = "Y";
        write_site(20);
        write_file(site.work() + "/adopt.dat", numbered_lines("Adopt line ", long_display_lines));
        ASSERT_TRUE(start(kind));
        reach_adoption();
        answer("More:", "ns");
        wait("Adopt line 30\r\n");
    }
    std::string long_display_last() const {
        return "Adopt line " + std::to_string(long_display_lines) + "\r\n";
    }
    void finish_after_adoption(size_t since) {
        if (door.seen.find(kEnterText, since) == std::string::npos) wait(kEnterText, 30000);
        send("\r");
        wait("Thank you for playing");
        EXPECT_EQ(pty_wait_exit(door), 0);
    }
};
