// The DOS file layer on real files in a temporary drive C: retries and report lines,
// missing files and directories, record reads and writes at and beyond the end.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "lintel/support/dos_file.h"
#include "lintel/support/kit_text_file.h"
#include "lintel/support/record_access.h"
#include "lintel/support/short_copy.h"
#include "lintel/support/tests/interleaved_writer.h"
#include "lintel/support/tests/support_test_setup.h"
#include "tests/support/text_count.h"

using namespace support_test;

namespace {

class dos_file_test : public support_fixture {};

TEST_F(dos_file_test, retry_count_from_environment) {
    struct row {
        const char* value;
        int expected;
    };
    const row rows[] = {{nullptr, 5}, {"2", 2}, {"0", 5}, {"x", 5}, {"-3", 5}, {"12", 12}, {"", 5}};
    for (const row& r : rows) {
        host_env_override("RETRY_COUNT", r.value);
        init_retry_count();
        EXPECT_EQ(retry_count, r.expected) << (r.value ? r.value : "(unset)");
    }
}

TEST_F(dos_file_test, locked_file_is_tried_retry_count_times_then_cant_open) {
    std::filesystem::create_directories(host("PCB"));
    write_host_file(host("PCB/USERS"), std::string(400, 'u'));
    host_env_override("RETRY_COUNT", "2");
    init_retry_count();
    host_files_fail(host_call_open, 1, dos_access_denied, true);

    EXPECT_EQ(dos_open("C:\\PCB\\USERS", dos_mode_read), -1);
    const std::string line = " DOS error [ACCESS DENIED] on file [C:\\PCB\\USERS] during [OPEN]\r\n";
    EXPECT_EQ(screen, line + line);
    EXPECT_EQ(host_files_calls(host_call_open), 2);
    EXPECT_EQ(host_clock_slept_ms(), 6000);
    EXPECT_EQ(dos_last_error, dos_access_denied);

    // One attempt that fails: the error log's own open afterwards works.
    host_files_clear_faults();
    retry_count = 1;
    host_files_fail(host_call_open, 1, dos_access_denied, false);
    uint8_t record[400];
    EXPECT_EQ(exit_code_of([&] { read_record("C:\\PCB\\USERS", 0, record, 400); }), 99);
    std::string log = read_host_file(host("$door.err"));
    EXPECT_NE(log.find("\r\n Error: [9,999] Can't open: C:\\PCB\\USERS\r\n"), std::string::npos) << log;
}

TEST_F(dos_file_test, missing_file_fails_quietly_and_missing_directory_once) {
    EXPECT_EQ(dos_open("C:\\NOSUCH.DAT", dos_mode_read), -1);
    EXPECT_EQ(screen, "");
    EXPECT_EQ(host_clock_slept_ms(), 0);

    EXPECT_EQ(dos_open("C:\\NODIR\\X.DAT", dos_mode_read), -1);
    EXPECT_EQ(screen, " DOS error [DIR NOT FOUND] on file [C:\\NODIR\\X.DAT] during [OPEN]\r\n");
    EXPECT_EQ(host_files_calls(host_call_open), 2);  // one attempt each
    EXPECT_EQ(host_clock_slept_ms(), 3000);

    screen.clear();
    EXPECT_EQ(dos_open("Q:\\X.DAT", dos_mode_read), -1);  // drive without a mapping
    EXPECT_EQ(screen, " DOS error [DIR NOT FOUND] on file [Q:\\X.DAT] during [OPEN]\r\n");
}

TEST_F(dos_file_test, empty_names_make_no_host_call) {
    EXPECT_EQ(dos_open("   \r", dos_mode_read), -1);
    EXPECT_EQ(dos_create(""), -1);
    EXPECT_FALSE(dos_exists(" "));
    dos_delete("");
    kit_text_file f;
    text_assign(f, "");
    EXPECT_NE(text_reset(f), 0);
    EXPECT_NE(text_append(f), 0);
    EXPECT_EQ(host_files_calls(host_call_open) + host_files_calls(host_call_create) +
                  host_files_calls(host_call_exists) + host_files_calls(host_call_delete),
              0);
    EXPECT_EQ(screen, "");
}

TEST_F(dos_file_test, file_name_is_cut_and_trimmed_and_handles_remember_it) {
    write_host_file(host("DATA.TXT"), "abc");
    int16_t h = dos_open("C:\\DATA.TXT \t\r\n", dos_mode_read);
    ASSERT_GE(h, first_named_handle);
    EXPECT_EQ(current_file_name, "C:\\DATA.TXT");
    EXPECT_EQ(handle_names[h - first_named_handle], "C:\\DATA.TXT");
    dos_close(h);

    std::string long_name(80, 'A');
    set_file_name(long_name);
    EXPECT_EQ(current_file_name.size(), 64);
}

TEST_F(dos_file_test, reads_retry_only_on_access_denied) {
    write_host_file(host("R.DAT"), "hello");
    int16_t h = dos_open("C:\\R.DAT", dos_mode_read);
    char buffer[16];
    host_files_fail(host_call_read, 1, dos_access_denied, false);
    EXPECT_EQ(dos_read(h, buffer, sizeof buffer), 5);
    EXPECT_EQ(count_of(screen, "during [READ]"), 1u);

    screen.clear();
    dos_seek(h, 0, dos_from_start);
    host_files_fail(host_call_read, 1, dos_invalid_handle, false);
    EXPECT_EQ(dos_read(h, buffer, sizeof buffer), -1);
    EXPECT_EQ(screen, " DOS error [6] on file [C:\\R.DAT] during [READ]\r\n");

    dos_seek(h, 0, dos_from_end);
    EXPECT_EQ(dos_last_position, 5u);
    EXPECT_EQ(dos_read(h, buffer, sizeof buffer), 0);  // at the end: nothing, no error
    dos_close(h);
}

TEST_F(dos_file_test, short_write_sets_the_flag_and_checked_write_ends_the_door) {
    int16_t h = dos_create("C:\\FULL.DAT");
    ASSERT_NE(h, -1);
    host_files_limit_writes(3);
    dos_write(h, "abcdef", 6);
    EXPECT_TRUE(dos_write_short);
    EXPECT_EQ(dos_last_written, 3);
    EXPECT_EQ(screen, "");  // a full disk is not a DOS error

    // The disk stays full, so the error log gets nothing; the screen still shows it.
    EXPECT_EQ(exit_code_of([&] { checked_write(h, "xyz", 3); }), 99);
    EXPECT_EQ(read_host_file(host("$door.err")), "");
    EXPECT_NE(screen.find("Error: WRITE FAILURE, FN=C:\\FULL.DAT AX=0 CX=3"), std::string::npos) << screen;
}

// Appends that a full disk or a failing write cuts short leave the file as long as it was,
// through the layer's own append and through the kit's text files (the caller log, the error
// log); the next line lands whole on a line of its own.
TEST_F(dos_file_test, append_cut_short_leaves_the_file_as_long_as_it_was) {
    const std::string before = "OLD LINE\r\n";
    for (bool text_file : {false, true}) {
        for (int cut_after : {0, 5, 10}) {
            SCOPED_TRACE(std::string(text_file ? "text file" : "dos_append") + ", cut after " +
                         std::to_string(cut_after));
            write_host_file(host("LOG.TXT"), before);
            auto append = [&](std::string_view line) {
                if (text_file) {
                    kit_text_file log;
                    text_assign(log, "C:\\LOG.TXT");
                    ASSERT_EQ(text_append(log), 0);
                    text_write_line(log, line);
                    text_close(log);
                } else {
                    int16_t h = dos_open_append("C:\\LOG.TXT");
                    ASSERT_NE(h, -1);
                    std::string bytes = std::string(line) + "\r\n";
                    EXPECT_EQ(dos_append(h, bytes), false) << "the disk is full";
                    dos_close(h);
                }
            };
            if (cut_after == 0) host_files_fail(host_call_write, 1, dos_general_failure, false);
            else host_files_limit_writes(cut_after);
            append("THE FIRST CALLER'S LINE");
            EXPECT_EQ(read_host_file(host("LOG.TXT")), before);
            host_files_clear_faults();
            screen.clear();
            if (text_file) append("NEXT LINE");
            else {
                int16_t h = dos_open_append("C:\\LOG.TXT");
                EXPECT_TRUE(dos_append(h, "NEXT LINE\r\n"));
                dos_close(h);
            }
            EXPECT_EQ(read_host_file(host("LOG.TXT")), before + "NEXT LINE\r\n");
        }
    }
}

TEST_F(dos_file_test, record_reads_and_writes_at_and_beyond_the_end) {
    write_host_file(host("USERS"), std::string(30, 'r'));  // three records of 10
    uint8_t record[10];
    read_record("C:\\USERS", 2, record, 10);
    EXPECT_EQ(record[0], 'r');

    struct row {
        uint16_t index;
        const char* message;
    };
    const row rows[] = {
        {3, " Error: READ FAILURE, FN=C:\\USERS B=10 N=0 P=30\r\n"},
        {4, " Error: ATTEMPTED READ BEYOND EOF, FN=C:\\USERS N=4 EOF=3\r\n"},
    };
    for (const row& r : rows) {
        std::filesystem::remove(host("$door.err"));
        reset_fatal_error();
        EXPECT_EQ(exit_code_of([&] { read_record("C:\\USERS", r.index, record, 10); }), 99) << r.index;
        std::string log = read_host_file(host("$door.err"));
        EXPECT_NE(log.find(r.message), std::string::npos) << r.index << ": " << log;
    }

    const uint8_t fourth[10] = {'4', '4', '4', '4', '4', '4', '4', '4', '4', '4'};
    write_record("C:\\USERS", 3, fourth, 10);
    EXPECT_EQ(read_host_file(host("USERS")), std::string(30, 'r') + std::string(10, '4'));

    reset_fatal_error();
    std::filesystem::remove(host("$door.err"));
    EXPECT_EQ(exit_code_of([&] { write_record("C:\\USERS", 6, fourth, 10); }), 99);
    std::string log = read_host_file(host("$door.err"));
    EXPECT_NE(log.find(" Error: ATTEMPTED WRITE BEYOND EOF, FN=C:\\USERS N=6 EOF=4\r\n"), std::string::npos)
        << log;
}

// A USERS of 131,072 records (a sparse file): counted in 32 bits, so its records are read and
// one is added at its end, instead of the file being taken for an empty one.
TEST_F(dos_file_test, records_past_sixty_five_thousand_are_reached) {
    write_host_file(host("USERS"), "");
    std::filesystem::resize_file(host("USERS"), uint64_t(131072) * 400);
    uint8_t record[400] = {'x'};
    read_record("C:\\USERS", 70000, record, 400);
    EXPECT_EQ(record[0], 0);
    record[0] = 'x';
    write_record("C:\\USERS", 131072, record, 400);
    EXPECT_EQ(std::filesystem::file_size(host("USERS")), uint64_t(131073) * 400);
    write_record("C:\\USERS", 65536, record, 400);  // not record 0
    std::string users = read_host_file(host("USERS"));
    EXPECT_EQ(users[0], '\0');
    EXPECT_EQ(users[size_t(65536) * 400], 'x');
}

TEST_F(dos_file_test, append_point_replaces_an_old_end_of_file_mark) {
    struct row {
        std::string before;
        std::string after;
    };
    const std::string long_text(200, 'x');
    const row rows[] = {
        {"", "new\r\n"},
        {"old\r\n", "old\r\nnew\r\n"},
        {"old\r\n\x1a", "old\r\nnew\r\n"},
        {"old\r\n\x1a\x1a\x1a", "old\r\nnew\r\n"},
        {long_text + "\x1a", long_text + "new\r\n"},        // the mark in the last block
        {std::string(128, 'y') + "\x1a", std::string(128, 'y') + "new\r\n"},  // alone in it
        {"a\x1a" + std::string(200, 'b'), "a\x1a" + std::string(200, 'b') + "new\r\n"},  // earlier block
    };
    int n = 0;
    for (const row& r : rows) {
        write_host_file(host("LOG.TXT"), r.before);
        kit_text_file f;
        text_assign(f, "c:\\log.txt");
        ASSERT_EQ(text_append(f), 0) << n;
        text_write_line(f, "new");
        text_close(f);
        EXPECT_EQ(read_host_file(host("LOG.TXT")), r.after) << "case " << n;
        n++;
    }
    // A missing file is created with the name as written.
    kit_text_file f;
    text_assign(f, "C:\\Fresh.Log");
    ASSERT_EQ(text_append(f), 0);
    text_write(f, "one");
    text_close(f);
    EXPECT_EQ(read_host_file(host("Fresh.Log")), "one");
}

// Lines longer than the text buffer, as another node appends them to the same log.
const std::string first_line = "FIRST " + std::string(194, '1');
const std::string second_line = "SECOND " + std::string(193, '2');

void append_line(const std::string& line) {
    kit_text_file f;
    text_assign(f, "C:\\CALLER");
    if (text_append(f) != 0) return;
    text_write_line(f, line);
    text_close(f);
}

void append_second_line() { append_line(second_line); }

// Another process appends its line at each host call the first writer makes, on a missing
// log, an existing one and one ending in an old Ctrl-Z: both lines arrive whole, and the old
// text stays.
TEST_F(dos_file_test, two_processes_appending_at_once_keep_both_lines_whole) {
    for (const char* before : {(const char*)nullptr, "OLD\r\n", "OLD\r\n\x1a"}) {
        auto prepare = [&] {
            std::filesystem::remove(host("CALLER"));
            if (before) write_host_file(host("CALLER"), before);
        };
        prepare();
        interleaved_writer::interleave_at(0, nullptr);
        append_line(first_line);
        int calls = interleaved_writer::calls_made();
        ASSERT_GT(calls, 2);
        for (int n = 1; n <= calls; n++) {
            SCOPED_TRACE(std::string(before ? before : "(missing)") + ", other writer before call " + std::to_string(n));
            prepare();
            interleaved_writer::interleave_at(n, append_second_line);
            append_line(first_line);
            reset_host_files();
            std::string after = read_host_file(host("CALLER"));
            std::string old = before ? std::string(before).substr(0, 5) : "";
            EXPECT_EQ(after.substr(0, old.size()), old);
            std::string rest = after.substr(std::min(old.size(), after.size()));
            EXPECT_TRUE(rest == first_line + "\r\n" + second_line + "\r\n" ||
                        rest == second_line + "\r\n" + first_line + "\r\n")
                << rest.size() << " bytes after the old text: " << rest.substr(0, 8) << " calls " << calls;
        }
    }
}

TEST_F(dos_file_test, text_file_reads_lines_to_the_ctrl_z) {
    write_host_file(host("T.TXT"), "first\r\nsecond\nthird\r\n\x1aignored");
    kit_text_file f;
    text_assign(f, "C:\\T.TXT");
    ASSERT_EQ(text_reset(f), 0);
    cstr<255> line;
    const char* expected[] = {"first", "second", "third"};
    for (const char* e : expected) {
        ASSERT_FALSE(text_eof(f));
        text_read_line(f, line);
        EXPECT_EQ(line, e);
    }
    EXPECT_TRUE(text_eof(f));
    text_close(f);

    // A read that fails (reported) ends the file instead of repeating.
    ASSERT_EQ(text_reset(f), 0);
    host_files_fail(host_call_read, 1, dos_invalid_handle, true);
    EXPECT_TRUE(text_eof(f));
    EXPECT_EQ(count_of(screen, "during [READ]"), 1u);
    text_close(f);
}

// Every kind of line end, cut long lines and a Ctrl-Z, read through buffers of many sizes:
// whatever falls on a refill (a CR LF split in two, a long line over several blocks), the
// lines come out the same.
TEST_F(dos_file_test, text_lines_are_the_same_whatever_the_buffer_splits) {
    std::string long_line;
    for (int i = 0; i < 300; i++) long_line.push_back(char('a' + i % 26));
    const std::string full(255, 'f');
    const std::string one_over(256, 'o');
    struct row {
        std::string text;
        std::vector<std::string> lines;
    };
    const row rows[] = {
        {"short\r\n" + long_line + "\r\nlone lf\nlone cr\rnext\r\n\r\n" + full + "\n" + one_over +
             "\r\n\r\r\n\x01\xff\x1b[0m\r\ntail\x1a" + "after\r\n",
         {"short", long_line.substr(0, 255), "lone lf", "lone cr", "next", "", full, one_over.substr(0, 255), "",
          "", "\x01\xff\x1b[0m", "tail"}},
        {"no end\r\nlast", {"no end", "last"}},
        {"ends in cr\r", {"ends in cr"}},
        {long_line, {long_line.substr(0, 255)}},
        {"\x1a", {}},
        {"", {}},
    };
    const int32_t sizes[] = {0, 1, 2, 3, 15, 16, 17, 255, 256, 4096};  // 0: the record's own 128
    for (const row& r : rows) {
        write_host_file(host("T.TXT"), r.text);
        for (int32_t size : sizes) {
            SCOPED_TRACE("buffer " + std::to_string(size) + ", text of " + std::to_string(r.text.size()));
            std::vector<uint8_t> block(size_t(size > 0 ? size : 1));
            kit_text_file f;
            text_assign(f, "C:\\T.TXT");
            text_lend_buffer(f, size > 0 ? block.data() : nullptr, size);
            ASSERT_EQ(text_reset(f), 0);
            std::vector<std::string> lines;
            cstr<255> line;
            while (!text_eof(f) && lines.size() <= r.lines.size()) {
                text_read_line(f, line);
                lines.emplace_back(line.view());
            }
            EXPECT_EQ(lines, r.lines);
            EXPECT_TRUE(text_eof(f));
            text_close(f);
        }
    }
}

// Short copies of every length from 0 to 255 bytes put exactly those bytes, nothing around.
TEST(short_copy, every_length_exactly) {
    uint8_t from[256];
    for (int i = 0; i < 256; i++) from[i] = uint8_t(i + 1);
    for (size_t count = 0; count <= 255; count++) {
        uint8_t to[258];
        std::memset(to, 0, sizeof to);
        copy_short(to + 1, from, count);
        EXPECT_EQ(to[0], 0) << count;
        EXPECT_EQ(std::memcmp(to + 1, from, count), 0) << count;
        EXPECT_EQ(to[count + 1], 0) << count;
    }
}

TEST_F(dos_file_test, exists_counts_directories_and_traces_when_debugging) {
    std::filesystem::create_directories(host("Sub"));
    caller.debug_wanted = true;
    EXPECT_TRUE(dos_exists("C:\\SUB"));
    EXPECT_FALSE(dos_exists("C:\\SUB\\NONE"));
    EXPECT_EQ(screen, "dos_exists(C:\\SUB)? -> TRUE\r\ndos_exists(C:\\SUB\\NONE)? -> FALSE\r\n");
}

TEST_F(dos_file_test, report_about_a_failing_debug_log_goes_to_the_screen) {
    caller.debug_log_name = "C:\\DEBUG.OUT";
    open_debug_log();
    ASSERT_TRUE(caller.debug_log_open);
    host_files_fail(host_call_write, 1, dos_access_denied, true);
    EXPECT_EQ(dos_open("C:\\NODIR\\X.DAT", dos_mode_read), -1);
    EXPECT_EQ(screen, " DOS error [ACCESS DENIED] on file [C:\\NODIR\\X.DAT] during [WRITE]\r\n");
    host_files_clear_faults();
    close_debug_log();
}

TEST_F(dos_file_test, lock_is_exclusive_between_handles_and_bounded) {
    write_host_file(host("RZ.USR"), std::string(52, 0));
    int16_t first = dos_open("C:\\RZ.USR", dos_mode_read_write);
    int16_t second = dos_open("C:\\RZ.USR", dos_mode_read_write);
    ASSERT_TRUE(dos_lock_file(first));
    EXPECT_FALSE(dos_lock_file(second));  // waits its bound on the fake clock, then gives up
    EXPECT_GE(host_clock_slept_ms(), host_lock_wait_ms);
    EXPECT_NE(screen.find("on file [C:\\RZ.USR] during [LOCK]"), std::string::npos) << screen;
    dos_unlock_file(first);
    EXPECT_TRUE(dos_lock_file(second));
    dos_unlock_file(second);
    dos_close(first);
    dos_close(second);
}

TEST_F(dos_file_test, create_cuts_and_rename_refuses_an_existing_destination) {
    write_host_file(host("A.TXT"), "long content");
    create_empty_file("C:\\A.TXT");
    EXPECT_EQ(read_host_file(host("A.TXT")), "");
    write_host_file(host("B.TXT"), "b");
    EXPECT_NE(dos_rename("C:\\A.TXT", "C:\\B.TXT"), 0);
    EXPECT_EQ(dos_rename("C:\\A.TXT", "C:\\C.TXT"), 0);
    EXPECT_TRUE(std::filesystem::exists(host("C.TXT")));
    dos_delete("c:\\c.txt");
    EXPECT_FALSE(std::filesystem::exists(host("C.TXT")));
}

}  // namespace
