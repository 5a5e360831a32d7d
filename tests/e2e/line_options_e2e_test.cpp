// The line's options end to end with real clients: Debian's telnet client reaching the door
// through socat on a loopback port (stdio,telnet), and a UTF-8 xterm-type terminal on a pty
// (stdio,utf-8) whose screen a small emulator keeps; the same terminal answering the door's
// charset probe itself and behind a host that translates code page 437 (stdio,auto).
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/door_site.h"
#include "tests/e2e/e2e_support.h"

namespace {

bool program_exists(const char* path) { return access(path, X_OK) == 0; }

// A loopback port nobody listens on now.
int free_port() {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    close(s);
    return ntohs(a.sin_port);
}

// True once something listens on the loopback port (read from /proc, so that no test
// connection starts a door).
bool listening(int port) {
    std::ifstream f("/proc/net/tcp");
    char want[16];
    std::snprintf(want, sizeof want, ":%04X", port);
    for (std::string line; std::getline(f, line);) {
        if (line.find(std::string("0100007F") + want) != std::string::npos && line.find(" 0A ") != std::string::npos)
            return true;
    }
    return false;
}

bool wait_listening(int port, int timeout_ms) {
    for (int waited = 0; waited < timeout_ms; waited += 20) {
        if (listening(port)) return true;
        usleep(20 * 1000);  // polling a kernel table: there is nothing to block on
    }
    return false;
}

// ---- telnet ----

class TelnetCall : public ::testing::Test {
protected:
    door_site site;
    pty_process socat;
    pty_process caller;  // Debian's telnet client on a pty: the test types on its terminal

    void SetUp() override {
        if (!program_exists("/usr/bin/socat") || !program_exists("/usr/bin/telnet"))
            GTEST_SKIP() << "socat or telnet is not installed (scripts/install-deps installs them)";
    }
    void TearDown() override {
        print_trace(caller, "the telnet client showed");
        pty_kill(caller);
        pty_kill(socat);
    }

    // socat starts the door for the connection with the caller on stdio,telnet; -t lets it
    // wait for the door's end once the client has gone.
    void connect() {
        site.write();
        int port = free_port();
        spawn_options o;
        o.program = "/usr/bin/socat";
        o.args = {"-t", "20", "TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr",
                  "EXEC:" + std::string(RZ_BIN_DIR) + "/rzdoor RZ.CNF C\\:\\\\PCB"};  // socat's escapes
        o.env = {"LINTEL_DRIVE_C=" + site.root(), "LINTEL_CONSOLE=none", "LINTEL_COM1=stdio,telnet", "LNTDEBUG=ON"};
        o.cwd = site.work();
        ASSERT_TRUE(pty_spawn(socat, o));
        ASSERT_TRUE(wait_listening(port, 10000)) << "socat does not listen";
        spawn_options t;
        t.program = "/usr/bin/telnet";
        t.args = {"127.0.0.1", std::to_string(port)};
        t.cwd = "/tmp";
        ASSERT_TRUE(pty_spawn(caller, t));
    }
};

TEST_F(TelnetCall, AWholeGameIsPlayedWithNoNegotiationReachingIt) {
    connect();
    ASSERT_TRUE(pty_wait_for(caller, kEnterText));
    pty_send(caller, "\r");
    answer(caller, "Do you need help?", "");
    answer(caller, "Enter your first letter", "f");
    answer(caller, "Enter your second letter", "a");
    answer(caller, "Enter your third letter", "t");
    answer(caller, kEnterText, "");
    answer(caller, "Q)  >  ", "2");
    answer(caller, "Enter your guess for Word 2  > ", "cat");
    ASSERT_TRUE(pty_wait_for(caller, "That is correct!"));
    answer(caller, kEnterText, "");
    ASSERT_TRUE(pty_wait_for(caller, "You now have 500 points."));
    answer(caller, kEnterText, "");
    answer(caller, "Would you like to play again ", "n");
    answer(caller, "(y/N)", "n");
    answer(caller, "(Y/n)", "n");
    answer(caller, "(y/N)", "n");
    ASSERT_TRUE(pty_wait_for(caller, "Closing the Door!"));
    EXPECT_EQ(pty_wait_exit(socat, 25000), 0);

    // Every key reached the editor as typed: no refusal, no stray key echoed, and the
    // client's one echo is the door's (no letter shown twice).
    EXPECT_EQ(caller.seen.find('\a'), std::string::npos);
    EXPECT_EQ(caller.seen.find('\x18'), std::string::npos);
    EXPECT_NE(caller.seen.find("Enter your guess for Word 2  > " + typed("cat") + "\r\n"),
              std::string::npos);
    std::vector<player> players = read_players(site.work() + "/rz.usr");
    ASSERT_EQ(players.size(), 2u);
    EXPECT_EQ(players[1].name, "JOHN SMITH");
    // The client's window size and terminal type, reported at the start, are in the start-up
    // line of the debug log.
    std::string debug = read_file(site.work() + "/DEBUG.OUT");
    EXPECT_NE(debug.find(" JOHN SMITH terminal cp437 (default), 80x25, "), std::string::npos)
        << visible(debug.substr(0, 200));
    EXPECT_EQ(players[1].points, 500);
}

TEST_F(TelnetCall, SlowTheClientHangingUpIsADroppedCallWithTheRecordSaved) {
    connect();
    answer(caller, kEnterText, "");
    answer(caller, "Do you need help?", "");
    ASSERT_TRUE(pty_wait_for(caller, "Enter your first letter"));
    pty_hang_up(caller);  // the client's terminal goes: the client ends and closes the connection
    EXPECT_EQ(pty_wait_exit(socat, 25000), 0);
    std::string log = site.caller_log();
    EXPECT_NE(log.find("Carrier Lost ..."), std::string::npos) << log;
    EXPECT_NE(log.find(" JOHN SMITH Off Abnormally"), std::string::npos) << log;
    std::vector<player> players = read_players(site.work() + "/rz.usr");
    ASSERT_EQ(players.size(), 2u);
    EXPECT_EQ(players[1].runs, 1);
}

// ---- utf-8 ----

// Enough of an xterm-type terminal: UTF-8 characters one column each, CR, LF, BS, TAB,
// cursor positioning, erase in line and display (a clear leaves the cursor where it is),
// and control codes without a picture (CAN among them) show nothing.
struct xterm_screen {
    static constexpr int columns = 80, rows = 25;
    std::vector<std::vector<std::string>> cell = std::vector<std::vector<std::string>>(rows, std::vector<std::string>(columns, " "));
    int x = 0, y = 0;

    void line_feed() {
        if (++y < rows) return;
        cell.erase(cell.begin());
        cell.push_back(std::vector<std::string>(columns, " "));
        y = rows - 1;
    }
    void put(const std::string& ch) {
        if (x >= columns) {
            x = 0;
            line_feed();
        }
        cell[size_t(y)][size_t(x++)] = ch;
    }
    void csi(const std::string& params, char final) {
        std::vector<int> n;
        int v = -1;
        for (char c : params + ";") {
            if (c >= '0' && c <= '9') v = (v < 0 ? 0 : v * 10) + (c - '0');
            else if (c == ';') {
                n.push_back(v);
                v = -1;
            }
        }
        auto arg = [&](size_t i, int d) { return i < n.size() && n[i] >= 0 ? n[i] : d; };
        if (final == 'H' || final == 'f') {
            y = std::min(rows, std::max(1, arg(0, 1))) - 1;
            x = std::min(columns, std::max(1, arg(1, 1))) - 1;
        } else if (final == 'J' && arg(0, 0) == 2) {
            for (auto& row : cell) row.assign(columns, " ");
        } else if (final == 'K') {
            for (int i = x; i < columns; i++) cell[size_t(y)][size_t(i)] = " ";
        }
    }
    void feed(const std::string& bytes) {
        for (size_t i = 0; i < bytes.size(); i++) {
            unsigned char c = uint8_t(bytes[i]);
            if (c == 0x1b && i + 1 < bytes.size() && bytes[i + 1] == '[') {
                size_t j = i + 2;
                while (j < bytes.size() && uint8_t(bytes[j]) >= 0x20 && uint8_t(bytes[j]) <= 0x3F) j++;
                if (j < bytes.size()) csi(bytes.substr(i + 2, j - i - 2), bytes[j]);
                i = j;
            } else if (c == 0x1b) {
                i++;
            } else if (c == '\r') {
                x = 0;
            } else if (c == '\n') {
                line_feed();
            } else if (c == '\b') {
                if (x > 0) x--;
            } else if (c == '\t') {
                x = std::min(columns - 1, (x / 8 + 1) * 8);
            } else if (c < 0x20 || c == 0x7f) {
                // BEL, CAN and the rest: nothing on the screen
            } else {
                size_t len = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
                put(bytes.substr(i, len));
                i += len - 1;
            }
        }
    }
    std::string row(int r) const {
        std::string text;
        for (const std::string& ch : cell[size_t(r)]) text += ch;
        while (!text.empty() && text.back() == ' ') text.pop_back();
        return text;
    }
};

class Utf8Call : public DoorE2E {
protected:
    void start() {
        site.dat[71] = "-1";  // raw input: the editor keeps codes 128 to 168
        site.write();
        write_file(site.work() + "/rz.scr", "\xc9\xcd\xcd\xbb\r\n\xba\xb0\xb1\xb2\xdb\xba\r\n\xc8\xcd\xcd\xbc\r\n");
        spawn_options o;
        o.program = std::string(RZ_BIN_DIR) + "/rzdoor";
        o.args = {"RZ.CNF", "C:\\PCB"};
        o.env = {"LINTEL_DRIVE_C=" + site.root(), "LINTEL_COM1=stdio,utf-8"};
        o.cwd = site.work();
        ASSERT_TRUE(pty_spawn(door, o));
    }
    // The screen as the caller's terminal shows it now.
    xterm_screen screen() const {
        xterm_screen s;
        s.feed(door.seen);
        return s;
    }
};

TEST_F(Utf8Call, TheGameLooksOnAUtf8TerminalAsOnAPc) {
    start();
    ASSERT_TRUE(pty_wait_for(door, kEnterText));
    EXPECT_NE(door.seen.find("╔══╗\r\n║░▒▓█║\r\n╚══╝\r\n"), std::string::npos) << visible(door.seen);
    pty_send(door, "\r");
    answer(door, "Do you need help?", "");
    ASSERT_TRUE(pty_wait_for(door, "Enter your first letter"));
    EXPECT_NE(door.seen.find("\x1b[2J\x1b[H"), std::string::npos);
    EXPECT_EQ(screen().row(0).find("Rhymaze Version 1.9"), 30u) << screen().row(0);
    pty_send(door, "f\r");
    answer(door, "Enter your second letter", "a");
    answer(door, "Enter your third letter", "t");
    answer(door, kEnterText, "");
    answer(door, "Q)  >  ", "2");

    // A key beyond the word's length is refused; the caller's text stays on the screen.
    ASSERT_TRUE(pty_wait_for(door, "Enter your guess for Word 2  > "));
    pty_send(door, "catx");
    ASSERT_TRUE(pty_wait_for(door, "\a\u2191\b \b")) << visible(door.seen.substr(door.mark));
    xterm_screen s = screen();
    EXPECT_EQ(s.row(s.y), "Enter your guess for Word 2  > cat");
    pty_send(door, "\r");
    ASSERT_TRUE(pty_wait_for(door, "That is correct!"));
    answer(door, kEnterText, "");
    answer(door, kEnterText, "");
    answer(door, "Would you like to play again ", "n");
    answer(door, "(y/N)", "n");
    answer(door, "(Y/n)", "n");

    // Accented letters typed in UTF-8 are stored in code page 437; a character code page
    // 437 lacks, and an invalid byte, are nothing.
    answer(door, "Would you like to leave the Author or Sysop a comment? (y/N)", "y");
    answer(door, "> ", "Caf\u00e9 cr\u00e8me \u20ac\xff!");
    ASSERT_TRUE(pty_wait_for(door, "> "));
    xterm_screen after = screen();
    EXPECT_EQ(after.row(after.y - 1), "> Caf\u00e9 cr\u00e8me !");
    pty_send(door, "\r");
    answer(door, kEnterText, "");
    ASSERT_TRUE(pty_wait_for(door, "Thank you for playing"));
    ASSERT_EQ(pty_wait_exit(door), 0);
    std::string comment = read_file(site.work() + "/comment.dat");
    EXPECT_NE(comment.find("\r\nCaf\x82 cr\x8ame !\r\n"), std::string::npos) << visible(comment);
}

// ---- auto ----

// The same terminal answering the door's cursor-position requests from the screen it keeps,
// either itself (UTF-8) or behind a host that turns the door's code page 437 into UTF-8 and
// passes control codes as they are (so CAN moves nothing there either).
class AutoCall : public DoorE2E {
protected:
    bool behind_translating_host = false;

    // What the terminal is given: the host's translation of what the door sent.
    std::string shown(const std::string& sent) const {
        if (!behind_translating_host) return sent;
        static const std::pair<unsigned char, const char*> glyphs[] = {
            {0xC3, "\u251c"}, {0xA9, "\u2310"}, {0xC9, "\u2554"}, {0xCD, "\u2550"}, {0xBB, "\u2557"},
            {0xBA, "\u2551"}, {0xC8, "\u255a"}, {0xBC, "\u255d"}, {0xB0, "\u2591"}, {0xB1, "\u2592"},
            {0xB2, "\u2593"}, {0xDB, "\u2588"}};
        std::string out;
        for (unsigned char c : sent) {
            if (c < 0x80) {
                out += char(c);
                continue;
            }
            const char* glyph = "?";
            for (const auto& [byte, text] : glyphs)
                if (byte == c) glyph = text;
            out += glyph;
        }
        return out;
    }
    xterm_screen screen() const {
        xterm_screen s;
        s.feed(shown(door.seen));
        return s;
    }
    // Starts the door as a host does, standard error to a file; answers both requests from
    // where the cursor stands when each arrives; waits for the title.
    void start() {
        site.write();
        write_file(site.work() + "/rz.scr", "\xc9\xcd\xcd\xbb\r\n\xba\xb0\xb1\xb2\xdb\xba\r\n\xc8\xcd\xcd\xbc\r\n");
        spawn_options o;
        o.program = "/bin/sh";
        o.args = {"-c", "exec \"$RZDOOR\" RZ.CNF 'C:\\PCB' 2>stderr.txt"};
        o.env = {"LINTEL_DRIVE_C=" + site.root(), "LINTEL_COM1=stdio,auto", "LINTEL_CONSOLE=none",
                 "RZDOOR=" + std::string(RZ_BIN_DIR) + "/rzdoor"};
        o.cwd = site.work();
        ASSERT_TRUE(pty_spawn(door, o));
        for (int request = 0; request < 2; request++) {
            ASSERT_TRUE(pty_wait_for(door, "\x1b[6n"));
            xterm_screen s;
            s.feed(shown(door.seen.substr(0, door.mark)));
            pty_send(door, "\x1b[" + std::to_string(s.y + 1) + ";" + std::to_string(s.x + 1) + "R");
        }
        ASSERT_TRUE(pty_wait_for(door, kEnterText));
    }
    // Plays to a guess and types one key too many: the refusal must leave the prompt whole.
    void refused_key_keeps_the_prompt() {
        // The probe was rubbed out: the title's box is all the terminal shows.
        xterm_screen title = screen();
        EXPECT_EQ(title.row(0) + "|" + title.row(1) + "|" + title.row(2), "╔══╗|║░▒▓█║|╚══╝") << visible(door.seen);
        pty_send(door, "\r");
        answer(door, "Do you need help?", "");
        answer(door, "Enter your first letter", "f");
        answer(door, "Enter your second letter", "a");
        answer(door, "Enter your third letter", "t");
        answer(door, kEnterText, "");
        answer(door, "Q)  >  ", "2");
        ASSERT_TRUE(pty_wait_for(door, "Enter your guess for Word 2  > "));
        pty_send(door, "catx");
        ASSERT_TRUE(pty_wait_for(door, "\b \b"));
        xterm_screen s = screen();
        EXPECT_EQ(s.row(s.y), "Enter your guess for Word 2  > cat") << visible(door.seen.substr(door.mark - 40));
    }
};

TEST_F(AutoCall, AUtf8TerminalIsSpokenTo) {
    start();
    EXPECT_NE(door.seen.find("╔══╗"), std::string::npos);
    refused_key_keeps_the_prompt();
    EXPECT_NE(read_file(site.work() + "/stderr.txt").find("]: terminal utf-8\n"), std::string::npos)
        << read_file(site.work() + "/stderr.txt");
}

TEST_F(AutoCall, BehindAHostThatTranslatesTheDoorSpeaksCodePage437AndShowsCan) {
    behind_translating_host = true;
    start();
    EXPECT_NE(door.seen.find("\xc9\xcd\xcd\xbb"), std::string::npos);
    refused_key_keeps_the_prompt();
    EXPECT_NE(read_file(site.work() + "/stderr.txt").find("]: terminal cp437, CAN as ^\n"), std::string::npos)
        << read_file(site.work() + "/stderr.txt");
}

}  // namespace
