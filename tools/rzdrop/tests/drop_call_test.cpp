// A dropped call end to end up to the door's start: the system directory rzdrop writes is
// loaded by the kit's own PCBoard readers, which must see the drop file's caller; the line,
// the drive letters, the templates, and every failure leaving nothing behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "lintel/control/pcboard_dat.h"
#include "lintel/control/tests/control_test_setup.h"
#include "lintel/support/heap_text.h"
#include "lintel/support/pcboard_files.h"
#include "platform/host_program.h"
#include "tools/rzdrop/drop_run.h"

namespace {

using namespace control_test;
namespace fs = std::filesystem;

std::string crlf_lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    return text;
}

std::string door32(const std::string& comm_type, int handle) {
    return crlf_lines({comm_type, std::to_string(handle), "38400", "Test Host 1.0", "9", "Lee Marsh", "Night Heron",
                       "50", "42", "1", "4"});
}

bool has(const std::vector<std::string>& list, const std::string& entry) {
    return std::find(list.begin(), list.end(), entry) != list.end();
}
bool has_prefix(const std::vector<std::string>& list, const std::string& prefix) {
    for (const std::string& e : list)
        if (e.rfind(prefix, 0) == 0) return true;
    return false;
}

class DropCall : public ::testing::Test {
protected:
    pcboard_fixture::system_directory dir;
    fs::path door_dir, tmp;
    int open_fd = -1;

    void SetUp() override {
        // Host paths far longer than the kit's 50-character fields.
        door_dir = dir.root / "a-rather-long-directory-name-for-the-door-files" / "of-this-bulletin-board";
        tmp = dir.root / "tmp";
        fs::create_directories(door_dir);
        fs::create_directories(tmp);
        pcboard_fixture::write_file(door_dir / "RZ.CNF", "INTERRUPT\r\nTest Board\r\n");
        open_fd = open("/dev/null", O_RDWR);
        environment();
    }
    void TearDown() override {
        if (open_fd >= 0) close(open_fd);
        reset_host_program();
        reset_host_env();
        fs::current_path(fs::temp_directory_path());
    }

    // The host's environment for rzdrop: drive C: taken, no line set, scratch under tmp.
    void environment(const char* com1 = nullptr) {
        reset_host_env();
        reset_host_files();
        host_clock_use_fake(test_day_at(21, 5));
        host_env_override("LINTEL_DRIVE_C", dir.root.c_str());
        host_env_override("LINTEL_COM1", com1);
        for (char l = 'D'; l <= 'Z'; l++) host_env_override((std::string("LINTEL_DRIVE_") + l).c_str(), nullptr);
        host_env_override("LINTEL_DRIVE_A", nullptr);
        host_env_override("LINTEL_DRIVE_B", nullptr);
        host_env_override("TMPDIR", tmp.c_str());
    }

    drop_options options(const std::string& drop_name, const std::string& text) {
        pcboard_fixture::write_file(dir.root / drop_name, text);
        drop_options o;
        o.drop_file = (dir.root / drop_name).string();
        o.config_file = (door_dir / "RZ.CNF").string();
        return o;
    }

    bool tmp_is_empty() const { return fs::is_empty(tmp); }

    // Loads the call's system directory as the door would: the kit on the call's arguments
    // and environment.
    void load_in_kit(const drop_call& call) {
        reset_kit(dir, test_day_at(21, 5));
        for (const std::string& e : call.env) {
            size_t eq = e.find('=');
            host_env_override(e.substr(0, eq), e.c_str() + eq + 1);
        }
        fs::current_path(call.cwd);
        command_line_args args(call.args);
        start_kit(args);
        if (call.args.size() == 3) {
            local_defaults();
        } else {
            load_pcboard_sys();
            read_pcboard_dat();
            load_user_record();
        }
    }
};

TEST_F(DropCall, TheKitReadsTheDropFilesCallerFromTheSystemDirectory) {
    std::string error;
    drop_call call;
    std::string handle = std::to_string(open_fd);
    ASSERT_TRUE(prepare_drop_call(options("DOOR32.SYS", door32("2", open_fd)), &call, &error)) << error;
    EXPECT_TRUE(call.private_dir);
    EXPECT_EQ(fs::path(call.system_dir).parent_path(), tmp);
    EXPECT_EQ(fs::file_size(fs::path(call.system_dir) / "PCBOARD.SYS"), 128u);
    EXPECT_EQ(fs::file_size(fs::path(call.system_dir) / "USERS"), 400u);
    EXPECT_EQ(call.cwd, door_dir.string());
    // The system directory is D:, the door's directory E:; both short DOS paths.
    EXPECT_EQ(call.args, (std::vector<std::string>{"E:\\RZ.CNF", "D:\\"}));
    EXPECT_TRUE(has(call.env, "LINTEL_DRIVE_D=" + call.system_dir));
    EXPECT_TRUE(has(call.env, "LINTEL_DRIVE_E=" + door_dir.string()));
    EXPECT_TRUE(has(call.env, "LINTEL_COM1=fd:" + handle + ",telnet=passive,auto"));

    load_in_kit(call);
    EXPECT_FALSE(caller.local_mode);
    EXPECT_FALSE(caller.local_login);
    EXPECT_EQ(caller.user_name.view(), "Night Heron");  // the alias
    EXPECT_EQ(caller.first_name.view(), "Night");
    EXPECT_TRUE(caller.graphics);
    EXPECT_EQ(caller.security_level, 50);
    EXPECT_EQ(caller.baud_text.view(), "38400");
    EXPECT_EQ(caller.com_port, 1);
    EXPECT_EQ(minutes_left(), 42);
    host_clock_advance(10 * 60 * 1000);
    EXPECT_EQ(minutes_left(), 32);
    EXPECT_EQ(caller.user_record[110], 23);  // page length
    EXPECT_EQ(heap_view(caller.system_settings.node_name), "4");
    EXPECT_EQ(heap_view(caller.system_settings.users_path), "D:\\USERS");
    EXPECT_EQ(caller.system_dir.view(), "D:");
    // The board as RZ.CNF names it; the caller log beside the door's files, kept after the call.
    EXPECT_EQ(heap_view(caller.system_settings.board_name), "Test Board");
    EXPECT_EQ(heap_view(caller.system_settings.caller_log_path), "E:\\CALLER");
}

struct line_case {
    const char* name;
    const char* drop_name;
    std::string text;      // {fd} stands for an open descriptor
    const char* com1_set;  // LINTEL_COM1 of the host, or nullptr
    std::string line;      // --line
    const char* com_env;   // the LINTEL_COMn=... rzdrop sets, or nullptr for none
    bool local;            // LOCAL given to the door
    int com_port;          // the port the kit takes from PCBOARD.DAT
};

TEST_F(DropCall, TheCallersLineFollowsTheDropFileUnlessTheHostSetsCom1) {
    std::string dorinfo = crlf_lines({"Harbour Lights", "ADA", "SYSOP", "COM2", "19200 BAUD,N,8,1", "0", "PAT",
                                      "QUINN", "Eastbay", "1", "30", "25", "-1"});
    std::string door_sys = crlf_lines({"COM1:", "2400", "8", "1", "2400", "Y", "Y", "Y", "Y", "SAM OKAFOR",
                                       "RIVERTON", "1", "2", "", "20", "1", "", "600", "10", "NG", "23"});
    std::string fd = "{fd}";
    const line_case cases[] = {
        {"telnet socket", "DOOR32.SYS", door32("2", 0), nullptr, "", "LINTEL_COM1=fd:{fd},telnet=passive,auto", false,
         1},
        {"serial handle", "DOOR32.SYS", door32("1", 0), nullptr, "", "LINTEL_COM1=fd:{fd},auto", false, 1},
        {"socket, --line utf-8", "DOOR32.SYS", door32("2", 0), nullptr, "utf-8",
         "LINTEL_COM1=fd:{fd},telnet=passive,utf-8", false, 1},
        {"no descriptor: standard I/O", "DOOR32.SYS", door32("2", -1), nullptr, "", "LINTEL_COM1=stdio,auto", false,
         1},
        {"closed descriptor: standard I/O", "DOOR32.SYS", door32("1", 997), nullptr, "cp437",
         "LINTEL_COM1=stdio,cp437", false, 1},
        {"local", "DOOR32.SYS", door32("0", 0), nullptr, "", nullptr, true, 0},
        {"host's COM1 wins over local", "DOOR32.SYS", door32("0", 0), "stdio", "", "LINTEL_COM1=stdio,auto", false,
         1},
        {"host's COM1 wins before a handle of -1", "DOOR32.SYS", door32("2", -1), "stdio,telnet", "",
         "LINTEL_COM1=stdio,telnet,auto", false, 1},
        {"host's COM1 wins before a comm type of none", "DOOR32.SYS", door32("9", -1), "stdio", "",
         "LINTEL_COM1=stdio,auto", false, 1},
        {"host's charset kept", "DOOR32.SYS", door32("2", 0), "stdio,utf-8", "", "LINTEL_COM1=stdio,utf-8", false, 1},
        {"DORINFO's port", "DORINFO2.DEF", dorinfo, nullptr, "", "LINTEL_COM2=stdio,auto", false, 2},
        {"DOOR.SYS port", "DOOR.SYS", door_sys, nullptr, "utf-8", "LINTEL_COM1=stdio,utf-8", false, 1},
    };
    int number = 0;
    for (const line_case& c : cases) {
        SCOPED_TRACE(std::to_string(++number) + " " + c.name);
        environment(c.com1_set);
        std::string text = c.text;
        // door32(..., 0) wrote handle 0; the case's descriptor is the open one.
        if (c.drop_name == std::string("DOOR32.SYS") && text.substr(3, 2) == "0\r")
            text = door32(text.substr(0, 1), open_fd);
        drop_options o = options(c.drop_name, text);
        o.line_options = c.line;
        std::string error;
        drop_call call;
        ASSERT_TRUE(prepare_drop_call(o, &call, &error)) << error;
        std::string expected = c.com_env ? c.com_env : "";
        if (size_t at = expected.find(fd); at != std::string::npos) expected.replace(at, 4, std::to_string(open_fd));
        std::vector<std::string> lines;
        for (const std::string& e : call.env)
            if (e.rfind("LINTEL_COM", 0) == 0) lines.push_back(e);
        EXPECT_EQ(lines, c.com_env ? std::vector<std::string>{expected} : std::vector<std::string>{});
        EXPECT_EQ(call.args.size() == 3 && call.args[2] == "LOCAL", c.local);
        load_in_kit(call);
        EXPECT_EQ(caller.run_mode == 'K', c.local);  // local_defaults ran
        EXPECT_EQ(c.local ? 0 : caller.com_port, c.com_port);
        if (c.drop_name == std::string("DORINFO2.DEF")) {
            EXPECT_EQ(heap_view(caller.system_settings.sysop_name), "ADA SYSOP");
            EXPECT_EQ(caller.user_name.view(), "PAT QUINN");
            EXPECT_EQ(std::string(reinterpret_cast<char*>(caller.user_record) + 25, 7), "Eastbay");
        }
        host_remove_tree(call.system_dir);
    }
}

TEST_F(DropCall, ATemplateKeepsItsLinesAndDrivesButGetsTheCallsUsersAndPort) {
    fs::path logs = dir.root / "var-log-for-the-bulletin-board-system-with-a-long-name";
    fs::create_directories(logs);
    std::map<int, std::string> lines = pcboard_fixture::default_dat_lines();
    lines[2] = "THE REAL SYSOP";
    lines[29] = "C:\\PCB\\USERS";
    lines[30] = (logs / "CALLER").string();
    lines[33] = "q:\\PCB\\FSEC";  // the template's own drive letter
    lines[52] = "COM3";
    pcboard_fixture::write_file(door_dir / "PCBOARD.DAT", pcboard_fixture::pcboard_dat_text(lines));

    std::string error;
    drop_call call;
    ASSERT_TRUE(prepare_drop_call(options("DOOR32.SYS", door32("2", open_fd)), &call, &error)) << error;
    std::string dat = pcboard_fixture::read_text(fs::path(call.system_dir) / "PCBOARD.DAT");
    std::vector<std::string> got;
    for (size_t at = 0; at < dat.size();) {
        size_t end = dat.find("\r\n", at);
        got.push_back(dat.substr(at, end - at));
        at = end + 2;
    }
    ASSERT_EQ(got.size(), 150u);
    EXPECT_EQ(got[1], "THE REAL SYSOP");
    EXPECT_EQ(got[28], "D:\\USERS");
    EXPECT_EQ(got[29], "F:\\CALLER");
    EXPECT_EQ(got[32], "q:\\PCB\\FSEC");
    EXPECT_EQ(got[51], "COM1");
    EXPECT_EQ(got[90], "4");  // the drop file's node
    EXPECT_EQ(got[93], "THE TEST BOARD");
    EXPECT_TRUE(has(call.env, "LINTEL_DRIVE_F=" + logs.string()));
    EXPECT_FALSE(has_prefix(call.env, "LINTEL_DRIVE_Q="));
    // The template's caller log and security list are the sysop's: none is made.
    EXPECT_FALSE(fs::exists(fs::path(call.system_dir) / "CALLER"));

    // A template letter is never handed out, even when all others are taken.
    environment();
    for (char l = 'D'; l <= 'Z'; l++)
        if (l != 'Q') host_env_override((std::string("LINTEL_DRIVE_") + l).c_str(), "/");
    host_env_override("LINTEL_DRIVE_A", "/");
    host_env_override("LINTEL_DRIVE_B", "/");
    host_remove_tree(call.system_dir);
    EXPECT_FALSE(prepare_drop_call(options("DOOR32.SYS", door32("2", open_fd)), &call, &error));
    EXPECT_EQ(error, "no spare drive letter left (LINTEL_DRIVE_A to Z)");
    EXPECT_TRUE(tmp_is_empty());
}

// --caller-log puts the caller log where the sysop says, over the built-in's and a template's.
TEST_F(DropCall, TheCallerLogGoesWhereCallerLogSays) {
    fs::path logs = dir.root / "logs";
    fs::create_directories(logs);
    std::map<int, std::string> lines = pcboard_fixture::default_dat_lines();
    lines[30] = "C:\\PCB\\CALLER";
    fs::path template_path = dir.root / "T.DAT";
    pcboard_fixture::write_file(template_path, pcboard_fixture::pcboard_dat_text(lines));
    struct log_case {
        bool with_template;
        std::string caller_log;
        const char* line_30;
    };
    const log_case cases[] = {
        {false, "", "E:\\CALLER"},
        {false, (logs / "calls.log").string(), "F:\\calls.log"},
        {true, "", "C:\\PCB\\CALLER"},
        {true, (logs / "calls.log").string(), "F:\\calls.log"},
    };
    for (const log_case& c : cases) {
        SCOPED_TRACE(c.caller_log + (c.with_template ? " with a template" : ""));
        environment();
        drop_options o = options("DOOR32.SYS", door32("2", open_fd));
        o.caller_log = c.caller_log;
        if (c.with_template) o.dat_template = template_path.string();
        std::string error;
        drop_call call;
        ASSERT_TRUE(prepare_drop_call(o, &call, &error)) << error;
        std::string dat = pcboard_fixture::read_text(fs::path(call.system_dir) / "PCBOARD.DAT");
        size_t at = 0;
        for (int line = 1; line < 30; line++) at = dat.find("\r\n", at) + 2;
        EXPECT_EQ(dat.substr(at, dat.find("\r\n", at) - at), c.line_30);
        if (!c.caller_log.empty()) {
            EXPECT_TRUE(has(call.env, "LINTEL_DRIVE_F=" + logs.string()));
        }
        host_remove_tree(call.system_dir);
    }
}

TEST_F(DropCall, FailuresStartNothingAndLeaveNothingBehind) {
    struct failure_case {
        const char* name;
        const char* drop_name;
        std::string text;
        std::string config;  // empty: the good one
        std::string dat;     // --dat, or empty
        std::string error_start;
    };
    const failure_case cases[] = {
        {"malformed", "DOOR32.SYS", "2\r\n", "", "", "DOOR32.SYS line 2: missing"},
        {"unknown --line option", "DOOR32.SYS", door32("2", 0), "", "", "--line: unknown option \"utf8\""},
        {"no config", "DOOR32.SYS", door32("0", 0), "/nonexistent/RZ.CNF", "", "/nonexistent/RZ.CNF: cannot be read"},
        {"no template", "DOOR32.SYS", door32("0", 0), "", "/nonexistent/PCBOARD.DAT",
         "/nonexistent/PCBOARD.DAT: cannot be read"},
    };
    int number = 0;
    for (const failure_case& c : cases) {
        SCOPED_TRACE(std::to_string(++number) + " " + c.name);
        environment();
        drop_options o = options(c.drop_name, c.text);
        if (!c.config.empty()) o.config_file = c.config;
        o.dat_template = c.dat;
        if (c.name == std::string("unknown --line option")) o.line_options = "utf-8,utf8";
        std::string error;
        drop_call call;
        EXPECT_FALSE(prepare_drop_call(o, &call, &error));
        EXPECT_NE(error.find(c.error_start), std::string::npos) << error;
        EXPECT_TRUE(tmp_is_empty());
    }
}

// The door's exit code comes back; the private directory is there while the door runs and
// gone afterwards; a door that cannot start is rzdrop's own error.
int fake_code = 0;
drop_call seen_call;
bool system_dir_seen = false;
bool hang_up_asked = false;
int fake_run(const host_program_call& call, std::string* error) {
    hang_up_asked = call.hang_up_when_parent_dies;
    seen_call.args = call.args;
    seen_call.env = call.env;
    system_dir_seen = false;
    for (const std::string& e : call.env)
        if (e.rfind("LINTEL_DRIVE_D=", 0) == 0) system_dir_seen = fs::exists(fs::path(e.substr(15)) / "PCBOARD.SYS");
    if (fake_code < 0) *error = "not found";
    return fake_code;
}

TEST_F(DropCall, TheDoorsExitCodeIsRzdropsAndThePrivateDirectoryIsRemoved) {
    host_program.run = fake_run;
    drop_options o = options("DOOR32.SYS", door32("2", open_fd));
    for (int code : {0, 99, -1}) {
        SCOPED_TRACE(code);
        fake_code = code;
        EXPECT_EQ(run_rzdrop({o.drop_file, o.config_file}), code < 0 ? 2 : code);
        EXPECT_TRUE(system_dir_seen);
        EXPECT_TRUE(hang_up_asked);  // a killed rzdrop hangs the door up
        EXPECT_TRUE(tmp_is_empty());
    }
    // A system directory named by the sysop is kept.
    fake_code = 0;
    std::string kept = (dir.root / "kept" / "sys").string();
    EXPECT_EQ(run_rzdrop({"--system-dir", kept, o.drop_file, o.config_file}), 0);
    EXPECT_TRUE(fs::exists(fs::path(kept) / "PCBOARD.SYS"));
    EXPECT_TRUE(tmp_is_empty());
}

TEST(DropOptions, OnlyWholeCommandLinesAreTaken) {
    const std::pair<std::vector<std::string>, bool> cases[] = {
        {{}, false},
        {{"DOOR32.SYS"}, false},
        {{"DOOR32.SYS", "RZ.CNF", "extra"}, false},
        {{"--system-dir", "DOOR32.SYS", "RZ.CNF"}, false},
        {{"--verbose", "DOOR32.SYS", "RZ.CNF"}, false},
        {{"DOOR32.SYS", "RZ.CNF", "--dat"}, false},
        {{"DOOR32.SYS", "RZ.CNF"}, true},
        {{"--dat", "T.DAT", "--system-dir", "/s", "DOOR32.SYS", "RZ.CNF"}, true},
    };
    for (const auto& [args, ok] : cases) {
        drop_options o;
        std::string shown;
        for (const std::string& a : args) shown += a + " ";
        EXPECT_EQ(parse_drop_options(args, &o), ok) << shown;
        if (ok) {
            EXPECT_EQ(o.drop_file, "DOOR32.SYS");
            EXPECT_EQ(o.config_file, "RZ.CNF");
        }
    }
}

}  // namespace
