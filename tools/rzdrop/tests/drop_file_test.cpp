// The drop-file readers: each kind's fixture read into the caller's values, the names that
// select a reader, and every malformed file answered with the file and line at fault.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "lintel/control/tests/pcboard_fixture.h"
#include "platform/host_files.h"
#include "tools/rzdrop/drop_file.h"
#include "tools/rzdrop/drop_text.h"

namespace {

std::string crlf_lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    return text;
}

// DOOR.SYS: its 52 lines with the values a host writes (the first `count` of them).
std::string door_sys(int count = 52, const std::string& port = "COM1:") {
    std::vector<std::string> lines = {
        port, "38400", "8", "2", "38400", "Y", "N", "Y", "Y", "Sam Okafor", "Riverton, OR", "555-0101",
        "555-0102", "", "45", "12", "12-01-26", "3540", "59", "GR", "30", "N", "1,2", "1", "12-31-99", "7",
        "Z", "0", "0", "0", "9999", "01-01-80", "C:\\BBS\\", "C:\\BBS\\GEN\\", "Ada Sysop", "Sammy", "00:00",
        "Y", "N", "Y", "7", "0", "12-01-26", "20:40", "19:00", "32768", "0", "0", "0", "comment", "0", "0"};
    lines.resize(size_t(count));
    return crlf_lines(lines);
}

std::string door32(const std::string& comm_type = "2", const std::string& security = "50") {
    return crlf_lines({comm_type, "5", "115200", "Mystic 1.12", "7", "Lee Marsh", "lee", security, "42", "1", "4"});
}

std::string dorinfo(int count = 13) {
    std::vector<std::string> lines = {"Harbour Lights BBS", "ADA", "SYSOP", "COM2", "19200 BAUD,N,8,1", " 0",
                                      "PAT", "QUINN", "Eastbay", "1", "30", "25", "-1"};
    lines.resize(size_t(count));
    return crlf_lines(lines);
}

std::string pcboard_sys(int size = 128, const std::string& connect = "14400") {
    pcboard_fixture::caller_fields f;
    f.size = size;
    f.connect_speed = connect;
    f.full_name = "JOHN SMITH";
    f.first_name = "JOHN";
    f.minutes_left = 33;
    std::vector<uint8_t> bytes = pcboard_fixture::pcboard_sys_bytes(f);
    return std::string(bytes.begin(), bytes.end());
}

struct read_case {
    const char* name;
    std::string data;
    std::string full_name, first_name, city;
    int security, minutes, page_length, node, speed;
    char graphics;
    drop_line_kind line;
    int com_port, handle;
    std::string board, sysop;
};

TEST(DropFileReaders, EachKindFillsTheCallersValues) {
    using k = drop_line_kind;
    const read_case cases[] = {
        {"DOOR32.SYS", door32(), "lee", "lee", "", 50, 42, 23, 4, 99999, 'Y', k::telnet, 0, 5, "", ""},
        {"door32.sys", door32("1"), "lee", "lee", "", 50, 42, 23, 4, 99999, 'Y', k::handle, 0, 5, "", ""},
        {"DOOR32.SYS", door32("0"), "lee", "lee", "", 50, 42, 23, 4, 99999, 'Y', k::local, 0, 5, "", ""},
        {"DOOR32.SYS", crlf_lines({"2", "5", "0", "x", "1", "", "alias", "10", "5", "0", "1"}), "alias", "alias",
         "", 10, 5, 23, 1, 0, 'N', k::telnet, 0, 5, "", ""},
        // A host that shares no socket writes -1: judged with the line, not here.
        {"DOOR32.SYS", crlf_lines({"2", "-1", "0", "x", "1", "Lee", "", "1", "1", "1", "1"}), "Lee", "Lee", "", 1,
         1, 23, 1, 0, 'Y', k::telnet, 0, -1, "", ""},
        {"DOOR.SYS", door_sys(), "Sammy", "Sammy", "Riverton, OR", 45, 59, 30, 2, 38400, 'Y', k::com, 1, -1, "",
         "Ada Sysop"},
        {"Door.Sys", door_sys(21, "COM0:"), "Sam Okafor", "Sam", "Riverton, OR", 45, 59, 30, 2, 38400, 'Y',
         k::local, 0, -1, "", ""},
        {"DORINFO3.DEF", dorinfo(), "PAT QUINN", "PAT", "Eastbay", 30, 25, 23, 3, 19200, 'Y', k::com, 2, -1,
         "Harbour Lights BBS", "ADA SYSOP"},
        {"dorinfo.def", dorinfo(), "PAT QUINN", "PAT", "Eastbay", 30, 25, 23, 1, 19200, 'Y', k::com, 2, -1,
         "Harbour Lights BBS", "ADA SYSOP"},
        {"PCBOARD.SYS", pcboard_sys(), "JOHN SMITH", "JOHN", "", 10, 33, 23, 1, 14400, 'Y', k::com, 1, -1, "", ""},
        {"PCBOARD.SYS", pcboard_sys(144, "Local"), "JOHN SMITH", "JOHN", "", 10, 33, 23, 1, 0, 'Y', k::local, 0,
         -1, "", ""},
    };
    int number = 0;
    for (const read_case& c : cases) {
        SCOPED_TRACE(std::to_string(++number) + " " + c.name);
        std::string error;
        ASSERT_TRUE(parse_drop_file(drop_kind_of(c.name), c.name, c.data, &error)) << error;
        const drop_caller& d = dropped_caller;
        EXPECT_EQ(d.full_name.view(), c.full_name);
        EXPECT_EQ(d.first_name.view(), c.first_name);
        EXPECT_EQ(d.city.view(), c.city);
        EXPECT_EQ(d.security_level, c.security);
        EXPECT_EQ(d.minutes_left, c.minutes);
        EXPECT_EQ(d.page_length, c.page_length);
        EXPECT_EQ(d.node, c.node);
        EXPECT_EQ(d.speed, c.speed);
        EXPECT_EQ(d.graphics_mode, c.graphics);
        EXPECT_EQ(d.line, c.line);
        if (c.line == k::com) {
            EXPECT_EQ(d.com_port, c.com_port);
        }
        if (c.line == k::handle || c.line == k::telnet) {
            EXPECT_EQ(d.handle, c.handle);
        }
        EXPECT_EQ(d.board_name.view(), c.board);
        EXPECT_EQ(d.sysop_name.view(), c.sysop);
    }
}

TEST(DropFileReaders, LongValuesAreCutAndLfLineEndsAndAnEndMarkAreRead) {
    std::string text = "1\n3\n2400\nx\n1\n" + std::string(40, 'N') + "\n\n300\n99999\n7\n900\n\x1a junk";
    std::string error;
    ASSERT_TRUE(parse_drop_file(drop_kind::door32_sys, "DOOR32.SYS", text, &error)) << error;
    EXPECT_EQ(dropped_caller.full_name.view(), std::string(25, 'N'));
    EXPECT_EQ(dropped_caller.first_name.view(), std::string(15, 'N'));
    EXPECT_EQ(dropped_caller.security_level, 255);
    EXPECT_EQ(dropped_caller.minutes_left, 32767);
    EXPECT_EQ(dropped_caller.node, 255);
}

TEST(DropFileReaders, KindIsTakenFromTheNameInAnyCase) {
    const std::pair<const char*, drop_kind> cases[] = {
        {"DOOR32.SYS", drop_kind::door32_sys},     {"/bbs/node1/door32.sys", drop_kind::door32_sys},
        {"Door.Sys", drop_kind::door_sys},         {"DORINFO1.DEF", drop_kind::dorinfo_def},
        {"dorinfo9.def", drop_kind::dorinfo_def},  {"DORINFO.DEF", drop_kind::dorinfo_def},
        {"PCBOARD.SYS", drop_kind::pcboard_sys},   {"DORINFO0.DEF", drop_kind::unknown},
        {"DORINFO10.DEF", drop_kind::unknown},     {"DOOR32.SYS.bak", drop_kind::unknown},
        {"CHAIN.TXT", drop_kind::unknown},
    };
    for (const auto& [name, kind] : cases) EXPECT_EQ(drop_kind_of(name), kind) << name;
    EXPECT_EQ(drop_node_of_name("/x/DORINFO7.DEF"), 7);
    EXPECT_EQ(drop_node_of_name("DORINFO.DEF"), 1);
}

struct malformed_case {
    const char* name;
    std::string data;
    std::string error;
};

TEST(DropFileReaders, MalformedFilesNameTheFileAndTheLine) {
    std::string door32_short = crlf_lines({"2", "5", "0", "x", "1", "Lee", "lee", "10"});
    const malformed_case cases[] = {
        {"DOOR32.SYS", "", "DOOR32.SYS line 1: missing (the file is empty)"},
        {"DOOR32.SYS", door32_short, "DOOR32.SYS line 9: missing (the file ends after 8 lines of 11)"},
        {"DOOR32.SYS", door32("telnet"), "DOOR32.SYS line 1: the comm type is not a number: \"telnet\""},
        {"DOOR32.SYS", door32("3"), "DOOR32.SYS line 1: comm type 3 is none of 0 (local), 1 (serial), 2 (telnet)"},
        {"DOOR32.SYS", door32("2", "high"), "DOOR32.SYS line 8: the security level is not a number: \"high\""},
        {"DOOR32.SYS", crlf_lines({"2", "5", "0", "x", "1", "", "", "1", "1", "1", "1"}),
         "DOOR32.SYS line 6: no caller's name"},
        // Names of control codes only are left empty.
        {"DOOR32.SYS", crlf_lines({"2", "5", "0", "x", "1", "\x07\x1b", std::string(1, '\0'), "1", "1", "1", "1"}),
         "DOOR32.SYS line 6: no caller's name"},
        {"DORINFO1.DEF", crlf_lines({"B", "A", "S", "COM1", "19200 BAUD,N,8,1", "0", "\x7f", "\x01", "x", "1", "1",
                                     "1", "1"}),
         "DORINFO1.DEF line 7: no caller's name"},
        {"DOOR.SYS", door_sys(20), "DOOR.SYS line 21: missing (the file ends after 20 lines of 21)"},
        {"DOOR.SYS", door_sys(52, "LPT1:"), "DOOR.SYS line 1: not a COM port from COM0 to COM8: \"LPT1:\""},
        {"DORINFO1.DEF", dorinfo(12), "DORINFO1.DEF line 13: missing (the file ends after 12 lines of 13)"},
        {"PCBOARD.SYS", pcboard_sys().substr(0, 57), "PCBOARD.SYS: 57 bytes, fewer than the 128 of a PCBOARD.SYS"},
        {"PCBOARD.SYS", std::string(128, ' '), "PCBOARD.SYS offset 84: no caller's name"},
        {"CALLINFO.BBS", "x", "CALLINFO.BBS: not a drop file's name (DOOR32.SYS, DOOR.SYS, DORINFOn.DEF, PCBOARD.SYS)"},
    };
    int number = 0;
    for (const malformed_case& c : cases) {
        SCOPED_TRACE(std::to_string(++number) + " " + c.name);
        std::string error;
        EXPECT_FALSE(parse_drop_file(drop_kind_of(c.name), c.name, c.data, &error));
        EXPECT_EQ(error, c.error);
    }
}

// The public name is the alias wherever the file gives one; --real-name takes the real name,
// and either falls back on the other when it is blank.
TEST(DropFileReaders, TheAliasIsTheNameUnlessTheRealNameIsAsked) {
    struct alias_case {
        const char* name;
        std::string data;
        bool real_name;
        const char* full_name;
        const char* first_name;
    };
    std::string both = crlf_lines({"2", "5", "0", "x", "1", "Jonathan Q Public", "The Dark Knight", "1", "1", "1", "1"});
    std::string no_alias = crlf_lines({"2", "5", "0", "x", "1", "Jonathan Q Public", " ", "1", "1", "1", "1"});
    std::string no_real = crlf_lines({"2", "5", "0", "x", "1", "", "The Dark Knight", "1", "1", "1", "1"});
    const alias_case cases[] = {
        {"DOOR32.SYS", both, false, "The Dark Knight", "The"},
        {"DOOR32.SYS", both, true, "Jonathan Q Public", "Jonathan"},
        {"DOOR32.SYS", no_alias, false, "Jonathan Q Public", "Jonathan"},
        {"DOOR32.SYS", no_real, true, "The Dark Knight", "The"},
        {"DOOR.SYS", door_sys(), false, "Sammy", "Sammy"},
        {"DOOR.SYS", door_sys(), true, "Sam Okafor", "Sam"},
        {"DOOR.SYS", door_sys(35), false, "Sam Okafor", "Sam"},  // the file ends before the alias
        {"DORINFO1.DEF", dorinfo(), false, "PAT QUINN", "PAT"},  // no alias in the layout
        {"PCBOARD.SYS", pcboard_sys(), false, "JOHN SMITH", "JOHN"},
    };
    int number = 0;
    for (const alias_case& c : cases) {
        SCOPED_TRACE(std::to_string(++number) + " " + c.name + (c.real_name ? " --real-name" : ""));
        std::string error;
        drop_reading how;
        how.real_name = c.real_name;
        ASSERT_TRUE(parse_drop_file(drop_kind_of(c.name), c.name, c.data, &error, how)) << error;
        EXPECT_EQ(dropped_caller.full_name.view(), c.full_name);
        EXPECT_EQ(dropped_caller.first_name.view(), c.first_name);
    }
}

// Names reach the door without control codes, and in code page 437 when a host wrote UTF-8.
TEST(DropFileReaders, NamesAreBlankedOfControlCodesAndUtf8BecomesCodePage437) {
    const std::pair<std::string, std::string> cases[] = {
        {"\x07" "Bob", "Bob"},
        {"\x1b[2JBob", "[2JBob"},
        {std::string("\0Bob\x7f Smith", 11), "Bob  Smith"},
        {"Jos\xc3\xa9 M\xc3\xbcller", "Jos\x82 M\x81ller"},  // UTF-8 é ü
        {"Jos\x82", "Jos\x82"},                                  // code page 437 already
        {"\xe2\x96\x91 \xe6\x9d\x8e", "\xb0 ?"},                   // ░ is in code page 437, 李 is not
        {"\xc3\x28", "\xc3("},                                   // not UTF-8: kept as it is
    };
    for (const auto& [raw, door] : cases) {
        std::string error;
        ASSERT_TRUE(parse_drop_file(drop_kind::door32_sys, "DOOR32.SYS",
                                    crlf_lines({"2", "5", "0", "x", "1", raw, "", "1", "1", "1", "1"}), &error))
            << error;
        EXPECT_EQ(dropped_caller.full_name.view(), door) << raw;
    }
}

// rzdrop's messages reach the host's log as valid UTF-8, one line each.
TEST(DropText, MessagesAreUtf8FromCodePage437OnOneLine) {
    const std::pair<std::string, std::string> cases[] = {
        {"/srv/caf\xc3\xa9/DOOR32.SYS", "/srv/caf\xc3\xa9/DOOR32.SYS"},  // a UTF-8 host path stays
        {"line 6: \"Jos\x82 \xb0\"", "line 6: \"Jos\xc3\xa9 \xe2\x96\x91\""},
        {"a\nb\rc\x1b[2J", "a?b?c?[2J"},
    };
    for (const auto& [text, logged] : cases) EXPECT_EQ(drop_log_text(text), logged) << text;
}

// What is no small regular file is refused before a byte of it is read: one clear reason.
TEST(DropFileReaders, OnlySmallRegularFilesAreRead) {
    reset_host_files();
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("rzdrop-read-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "fifo");
    fs::create_directories(dir / "big");
    fs::create_directories(dir / "loop");
    fs::create_directories(dir / "zero");
    ASSERT_EQ(mkfifo((dir / "fifo" / "DOOR32.SYS").c_str(), 0600), 0);
    pcboard_fixture::write_file(dir / "big" / "DOOR32.SYS", std::string(1 << 20, 'x'));
    fs::create_symlink(dir / "loop" / "DOOR32.SYS", dir / "loop" / "DOOR32.SYS");
    fs::create_symlink("/dev/zero", dir / "zero" / "DOOR32.SYS");
    const std::pair<const char*, const char*> cases[] = {
        {"fifo", "not a regular file but a FIFO"},
        {"big", "1048576 bytes, more than 8192"},
        {"loop", "too many levels of symbolic links"},
        {"zero", "not a regular file but a character device"},
        {"missing", "no such file or directory"},
    };
    for (const auto& [sub, why] : cases) {
        std::string path = (dir / sub / "DOOR32.SYS").string();
        std::string error;
        EXPECT_FALSE(read_drop_file(path, &error));
        EXPECT_EQ(error, path + ": cannot be read as a drop file (" + why + ")");
    }
    // Found in any case, as a host may write it.
    pcboard_fixture::write_file(dir / "door32.sys", door32());
    std::string error;
    EXPECT_TRUE(read_drop_file((dir / "DOOR32.SYS").string(), &error)) << error;
    fs::remove_all(dir);
}

}  // namespace
