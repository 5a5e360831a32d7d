// READBAS lines and items, the fast line read on long lines and missing line ends, and the
// buffered record reader forwards and backwards.
#include <gtest/gtest.h>

#include "lintel/support/buffered_file.h"
#include "lintel/support/byte_fields.h"
#include "lintel/support/heap_text.h"
#include "lintel/support/readbas.h"
#include "lintel/support/tests/support_test_setup.h"

using namespace support_test;

namespace {

class readers_test : public support_fixture {};

TEST_F(readers_test, lines_cleaned_and_raw) {
    write_host_file(host("PCB.DAT"),
                    "COM2   # port\r\n"
                    "COM2   \r\n"
                    "\r\n"
                    "   # only a comment\r\n"
                    "  lead\tand trail  \r\n"
                    "last line without end");
    ASSERT_TRUE(readbas_open("C:\\PCB.DAT"));
    EXPECT_TRUE(readbas_open_result);
    EXPECT_EQ(readbas_line_number, 1);
    const char* expected[] = {"COM2", "COM2   ", "", "", "lead\tand trail  ", "last line without end"};
    cstr<255> line;
    for (const char* e : expected) {
        readbas_line(line, 256);
        EXPECT_EQ(line, e);
    }
    EXPECT_EQ(readbas_line_number, 7);
    EXPECT_TRUE(readbas_eof());
    readbas_line(line, 256);
    EXPECT_EQ(line, end_of_data_text);
    readbas_raw_line(line, 256);
    EXPECT_EQ(line, end_of_data_text);
    readbas_close();
    EXPECT_EQ(readbas_buffer, nullptr);
}

TEST_F(readers_test, long_lines_are_cut_and_continue) {
    std::string long_line;
    for (int i = 0; i < 300; i++) long_line.push_back(char('a' + i % 26));
    write_host_file(host("LONG.TXT"), long_line + "\r\nnext\r\n");
    ASSERT_TRUE(readbas_open("C:\\LONG.TXT"));
    cstr<255> line;
    readbas_raw_line(line, 256);
    EXPECT_EQ(line, long_line.substr(0, 255));  // the 256th character is lost
    readbas_raw_line(line, 256);
    EXPECT_EQ(line, long_line.substr(256));
    readbas_raw_line(line, 3);
    EXPECT_EQ(line, "ne");
    readbas_close();
}

TEST_F(readers_test, fast_read_line_skips_cr_keeps_control_bytes_stops_at_ctrl_z) {
    write_host_file(host("BIN.TXT"), std::string("a\rb\x01\xff\nc\r\n\x1a") + "after");
    kit_text_file f;
    text_assign(f, "C:\\BIN.TXT");
    ASSERT_EQ(text_reset(f), 0);
    cstr<255> line;
    fast_read_line(f, line, 256);
    EXPECT_EQ(line, "ab\x01\xff");
    fast_read_line(f, line, 256);
    EXPECT_EQ(line, "c");
    fast_read_line(f, line, 256);
    EXPECT_EQ(line, end_of_data_text);
    fast_read_line(f, line, 256);
    EXPECT_EQ(line, end_of_data_text);  // the mark stays the end
    text_close(f);
}

TEST_F(readers_test, items_commas_comments_and_the_limit) {
    write_host_file(host("ITEMS.LST"),
                    "abc,def\r\n"
                    "  # note\r\n"
                    "xyz\r\n"
                    "abcdef,  12 ,c:\\pcb\\gen\\\r\n"
                    "unix line\n"
                    "-17,end");
    ASSERT_TRUE(readbas_open("C:\\ITEMS.LST"));
    cstr<255> item;
    readbas_item(item, 20);
    EXPECT_EQ(item, "abc");
    readbas_item(item, 20);
    EXPECT_EQ(item, "def");
    readbas_item(item, 20);
    EXPECT_EQ(item, "xyz");
    readbas_item(item, 3);
    EXPECT_EQ(item, "abf");  // past n each character replaces the last one
    int16_t number = 0;
    readbas_int_item(number);
    EXPECT_EQ(number, 12);
    readbas_path_item(item);
    EXPECT_EQ(item, "C:\\PCB\\GEN");
    readbas_item(item, 20);
    EXPECT_EQ(item, "unix line");
    readbas_int_item(number);
    EXPECT_EQ(number, 17);  // digits only
    readbas_item(item, 20);
    EXPECT_EQ(item, "end");
    readbas_item(item, 20);
    EXPECT_EQ(item, end_of_data_text);
    readbas_close();

    // A Ctrl-Z inside the file is its end for items as for lines.
    write_host_file(host("MARK.LST"), "ab\x1a,after\r\n");
    ASSERT_TRUE(readbas_open("C:\\MARK.LST"));
    readbas_item(item, 20);
    EXPECT_EQ(item, "ab");
    EXPECT_TRUE(readbas_eof());
    readbas_item(item, 20);
    EXPECT_EQ(item, end_of_data_text);
    readbas_close();
}

TEST_F(readers_test, number_flag_heap_lines_and_skipping) {
    write_host_file(host("VALUES.DAT"),
                    "  42\r\n-7\r\n12 \r\n99999\r\nabc\r\n"
                    "Yes\r\n-1\r\nyes\r\n0\r\n"
                    "skip 1\r\nskip 2\r\nheap text  \r\n");
    ASSERT_TRUE(readbas_open("C:\\VALUES.DAT"));
    const int16_t numbers[] = {42, -7, 0, 0, 0};  // trailing blank, too large, no number: 0
    for (int16_t e : numbers) {
        int16_t v = 123;
        readbas_int_line(v);
        EXPECT_EQ(v, e);
    }
    const bool flags[] = {true, true, false, false};
    for (bool e : flags) {
        bool f = !e;
        readbas_bool_line(f);
        EXPECT_EQ(f, e);
    }
    readbas_skip_lines(2);
    char* heap = nullptr;
    readbas_heap_line(heap);
    EXPECT_EQ(heap_view(heap), "heap text  ");
    free_str(heap);
    readbas_close();
}

TEST_F(readers_test, open_failures_and_a_second_open) {
    EXPECT_FALSE(readbas_open(""));
    EXPECT_FALSE(readbas_open("C:\\MISSING.DAT"));
    EXPECT_FALSE(readbas_open_result);
    EXPECT_EQ(readbas_buffer, nullptr);
    EXPECT_EQ(screen, "");  // no message: the caller decides

    write_host_file(host("ONE.DAT"), "one\r\n");
    write_host_file(host("TWO.DAT"), "two\r\n");
    ASSERT_TRUE(readbas_open("C:\\ONE.DAT"));
    ASSERT_TRUE(readbas_open("C:\\TWO.DAT"));
    EXPECT_NE(screen.find("?READBAS: openfile C:\\TWO.DAT during C:\\ONE.DAT!"), std::string::npos) << screen;
    cstr<255> line;
    readbas_line(line, 256);
    EXPECT_EQ(line, "two");
    readbas_close();
}

TEST_F(readers_test, random_bytes_always_reach_the_end) {
    const char* const pieces[] = {"\r\n", "\n", "\r", ",", "#", " ", "\x1a", "abc", "\xff", "\t", "-1"};
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    for (int round = 0; round < 200; round++) {
        std::string bytes;
        int count = int(next() % 80);
        for (int i = 0; i < count; i++) {
            bytes += pieces[next() % std::size(pieces)];
            if (next() % 10 == 0) bytes += std::string(next() % 400, 'w');
            if (next() % 10 == 0) bytes += std::string(1, '\0');
        }
        write_host_file(host("FUZZ.DAT"), bytes);
        ASSERT_TRUE(readbas_open("C:\\FUZZ.DAT")) << round;
        cstr<255> text;
        int reads = 0;
        while (!readbas_eof() && reads < 10000) {
            switch (next() % 4) {
            case 0: readbas_item(text, int(next() % 20) + 1); break;
            case 1: readbas_line(text, 256); break;
            case 2: readbas_raw_line(text, int(next() % 256) + 1); break;
            default: readbas_path_item(text); break;
            }
            EXPECT_LE(text.size(), 255);
            reads++;
        }
        EXPECT_LT(reads, 10000) << "round " << round << " never ended";
        readbas_close();
    }
}

// A file of 400 records of 8 bytes, record n holding n in its first two bytes.
void write_numbered_records(const std::filesystem::path& p, int records) {
    std::string bytes(size_t(records) * 8, '\0');
    for (int n = 0; n < records; n++) put_u16(reinterpret_cast<uint8_t*>(bytes.data()), n * 8, uint16_t(n));
    write_host_file(p, bytes);
}

TEST_F(readers_test, buffered_reader_steps_back_with_a_quarter_buffer) {
    write_numbered_records(host("NODES.DAT"), 400);
    buffered_file f;
    EXPECT_FALSE(buffered_open(f, "C:\\NODES.DAT", 40, 8));
    uint8_t record[8];

    buffered_seek(f, 100);
    ASSERT_FALSE(buffered_read(f, record));
    EXPECT_EQ(get_u16(record, 0), 100);
    EXPECT_EQ(f.base, 100);
    EXPECT_EQ(f.count, 40);  // records 100 to 139

    int reads_before = host_files_calls(host_call_read);
    buffered_seek(f, 99);
    ASSERT_FALSE(buffered_read(f, record));
    EXPECT_EQ(get_u16(record, 0), 99);
    EXPECT_EQ(f.base, 89);  // records 89 to 128
    EXPECT_EQ(f.count, 40);
    EXPECT_EQ(host_files_calls(host_call_read), reads_before + 1);
    for (int n = 98; n >= 89; n--) {  // already loaded: no further reads
        buffered_seek(f, uint16_t(n));
        ASSERT_FALSE(buffered_read(f, record));
        EXPECT_EQ(get_u16(record, 0), n);
    }
    EXPECT_EQ(host_files_calls(host_call_read), reads_before + 1);
    EXPECT_EQ(buffered_position(f), 90);

    // Forwards to the end.
    buffered_seek(f, 395);
    int n = 395;
    while (!buffered_read(f, record)) EXPECT_EQ(get_u16(record, 0), n++);
    EXPECT_EQ(n, 400);
    EXPECT_TRUE(buffered_status);
    buffered_close(f);
    EXPECT_EQ(f.buffer, nullptr);
}

TEST_F(readers_test, buffered_reader_near_the_start_and_on_a_failed_open) {
    write_numbered_records(host("SMALL.DAT"), 5);
    buffered_file f;
    buffered_open(f, "C:\\SMALL.DAT", 40, 8);
    uint8_t record[8];
    buffered_seek(f, 3);
    buffered_seek(f, 2);  // backwards, below the quarter: loads from record 0
    ASSERT_FALSE(buffered_read(f, record));
    EXPECT_EQ(get_u16(record, 0), 2);
    EXPECT_EQ(f.base, 0);
    buffered_close(f);

    buffered_file missing;
    EXPECT_TRUE(buffered_open(missing, "C:\\NONE.DAT", 20, 53));
    EXPECT_EQ(missing.buffer, nullptr);
    EXPECT_TRUE(buffered_read(missing, record));  // reads as ended
    buffered_close(missing);

    buffered_file big;
    buffered_open(big, "C:\\SMALL.DAT", 60000, 53);
    EXPECT_EQ(big.capacity, 65024 / 53);
    buffered_close(big);
}

}  // namespace
