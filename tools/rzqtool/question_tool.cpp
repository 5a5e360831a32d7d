// rzqtool's four actions on the question files, with the PC console on standard input/output.
#include "tools/rzqtool/question_tool.h"

#include <cstdio>
#include <string>

#include "game/question_format.h"
#include "game/text_lines_format.h"
#include "lintel/support/inert_text.h"
#include "platform/host_files.h"
#include "platform/host_stdio.h"
#include "tools/common/tool_files.h"

constexpr std::string_view dat_file = "rhymaze.dat";
constexpr std::string_view txt_file = "rhymaze.txt";
constexpr std::string_view newclue_file = "NEWCLUE.TXT";

// PC console colours the tool writes in.
enum : int { light_green = 10, light_cyan = 11, light_red = 12, yellow = 14, white = 15 };

uint8_t tool_record[question_record_size];

void reset_question_tool() {
    for (uint8_t& b : tool_record) b = 0;
}

// The closing line: the text and the count right-aligned in 6 columns (wider counts take
// more room; a count of 32,768 lines or more is shown as it is, never wrapped).
static void put_total(std::string_view text, int32_t count) {
    char number[16];
    std::snprintf(number, sizeof number, "%6d", int(count));
    std::string line(text);
    line += number;
    host_stdio_put_line(line);
}

static int file_failure(std::string_view action, std::string_view file, int dos_error) {
    std::string message = "Error: cannot ";
    message += action;
    message += " ";
    message += file;
    message += " (" + tool_error_text(dos_error) + ")";
    host_stdio_put_line(message);
    return 1;
}

// Puts the question into the record buffer and returns the record's 78 bytes.
static std::string_view record_bytes(const question_fields& q) {
    question_to_image(q, tool_record);
    return std::string_view(reinterpret_cast<const char*>(tool_record), question_record_size);
}

// A caller typed the proposal, and every caller is shown the question with the door's
// macro output: no @ or $ of it may open a code there. Each field keeps its length.
static question_fields inert_proposal(const question_fields& typed) {
    question_fields q;
    q.clue = inert_plain(typed.clue.view());
    q.word1 = inert_plain(typed.word1.view());
    q.word2 = inert_plain(typed.word2.view());
    return q;
}

// The records made from the lines of NEWCLUE.TXT.
static std::string records_from_proposals(std::string_view list, int32_t& count) {
    std::string records;
    count = 0;
    for (const cstr<255>& line : split_text_lines(list)) {
        records += record_bytes(inert_proposal(split_question_line(line)));
        count++;
    }
    return records;
}

// Files are read and written in blocks of this size, so that lists and question files of
// any length take the same memory.
constexpr int32_t block_size = 65536;

// The records of rhymaze.dat (a torn last record is no question) as list lines, in a new
// rhymaze.txt written block by block.
int dump_questions() {
    int16_t dat = -1;
    int rc = host_file_open(dat_file, host_open_read, &dat);
    if (rc) return file_failure("read", dat_file, rc);
    tool_new_file txt;
    rc = tool_begin_replace(txt_file, txt);
    if (rc) {
        host_file_close(dat);
        return file_failure("write", txt_file, rc);
    }
    std::string block(size_t(block_size), '\0');
    std::string records;  // whole records to turn into lines, and the part of the next one
    std::string list;
    int32_t count = 0;
    int read_rc = 0, write_rc = 0;
    for (;;) {
        int32_t done = 0;
        read_rc = host_file_read(dat, block.data(), block_size, &done);
        if (read_rc || done <= 0) break;
        records.append(block.data(), size_t(done));
        size_t at = 0;
        for (; at + question_record_size <= records.size(); at += question_record_size) {
            question_fields q = question_from_image(reinterpret_cast<const uint8_t*>(records.data() + at));
            list += join_question_line(q).view();
            list += "\r\n";
            count++;
        }
        records.erase(0, at);
        write_rc = tool_write_more(txt, list);
        list.clear();
        if (write_rc) break;
    }
    host_file_close(dat);
    if (read_rc || write_rc) {
        tool_drop_replace(txt);
        return read_rc ? file_failure("read", dat_file, read_rc) : file_failure("write", txt_file, write_rc);
    }
    rc = tool_finish_replace(txt);
    if (rc) return file_failure("write", txt_file, rc);
    put_total("Total questions : ", count);
    return 0;
}

// A new rhymaze.dat from the lines of rhymaze.txt, read and written block by block.
int rebuild_questions() {
    int16_t txt = -1;
    int rc = host_file_open(txt_file, host_open_read, &txt);
    if (rc) return file_failure("read", txt_file, rc);
    tool_new_file dat;
    rc = tool_begin_replace(dat_file, dat);
    if (rc) {
        host_file_close(txt);
        return file_failure("write", dat_file, rc);
    }
    std::string block(size_t(block_size), '\0');
    std::string records;
    text_line_reader reader;
    cstr<255> line;
    int32_t count = 0;
    int read_rc = 0, write_rc = 0;
    while (!reader.ended) {
        int32_t done = 0;
        read_rc = host_file_read(txt, block.data(), block_size, &done);
        if (read_rc || done <= 0) break;
        std::string_view data(block.data(), size_t(done));
        size_t at = 0;
        while (next_text_line(reader, data, at, line)) {
            records += record_bytes(split_question_line(line));
            count++;
        }
        write_rc = tool_write_more(dat, records);
        records.clear();
        if (write_rc) break;
    }
    host_file_close(txt);
    if (!read_rc && !write_rc && last_text_line(reader, line)) {
        write_rc = tool_write_more(dat, record_bytes(split_question_line(line)));
        count++;
    }
    if (read_rc || write_rc) {
        tool_drop_replace(dat);
        return read_rc ? file_failure("read", txt_file, read_rc) : file_failure("write", dat_file, write_rc);
    }
    rc = tool_finish_replace(dat);
    if (rc) return file_failure("write", dat_file, rc);
    put_total("Total records created ", count);
    return 0;
}

// The offset after the last complete record of rhymaze.dat, where new records go.
static int append_point(uint32_t& offset) {
    offset = 0;
    int16_t handle = -1;
    int rc = host_file_open(dat_file, host_open_read, &handle);
    if (rc) return rc;
    uint32_t size = 0;
    rc = host_file_size(handle, &size);
    host_file_close(handle);
    offset = size / question_record_size * question_record_size;
    return rc;
}

// Doors append to NEWCLUE.TXT under the file's lock. The merge holds that lock from its read
// to the emptying, and empties the file in place, so a proposal made meanwhile is not lost.
static void release_newclue(int16_t held) {
    host_file_unlock(held);
    host_file_close(held);
}

int merge_new_clues() {
    int16_t held = -1;
    if (host_file_open(newclue_file, host_open_read_write, &held)) return 0;  // nothing proposed
    host_file_lock(held);  // not had in time: merge as a lone node would
    std::string list;
    if (tool_read_file(newclue_file, list)) {
        release_newclue(held);
        return 0;
    }
    uint32_t offset = 0;
    int rc = append_point(offset);
    if (rc) {
        release_newclue(held);
        return file_failure("open", dat_file, rc);
    }
    int32_t count = 0;
    std::string records = records_from_proposals(list, count);
    rc = tool_write_at(dat_file, offset, records);
    if (rc) {
        release_newclue(held);
        return file_failure("write", dat_file, rc);
    }
    // Emptied only once every proposal is safely in rhymaze.dat.
    int16_t emptied = -1;
    rc = host_file_create(newclue_file, &emptied);
    if (!rc) rc = host_file_close(emptied);
    release_newclue(held);
    if (rc) return file_failure("empty", newclue_file, rc);
    put_total("Total new records created ", count);
    return 0;
}

// a to z become A to Z; nothing is cut.
static void upper_in_place(std::string& text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = char(c - 32);
}

static void commas_to_blanks(std::string& text) {
    for (char& c : text)
        if (c == ',') c = ' ';
}

// One answer line, cut to the 255 characters of the DOS line buffer; false at end of input.
static bool read_answer(std::string& answer) {
    if (!host_stdio_get_line(answer)) return false;
    if (answer.size() > 255) answer.resize(255);
    return true;
}

static int input_ended() {
    host_stdio_color(white);
    host_stdio_put_line("");
    host_stdio_put_line("Input ended; the question being entered was not saved.");
    return 1;
}

int enter_questions() {
    int16_t probe = -1;
    int rc = host_file_open(dat_file, host_open_read, &probe);
    if (!rc) host_file_close(probe);
    if (rc) {
        // The tool's own answer to a missing file, not a failure: it ends normally.
        host_stdio_clear_screen();
        host_stdio_put_line("Rhymaze question file not found");
        return 0;
    }
    for (;;) {
        host_stdio_clear_screen();
        std::string clue, word1, word2, answer;
        host_stdio_color(yellow);
        host_stdio_put_line("A blank response will terminate the input ");
        host_stdio_put_line("");
        host_stdio_color(white);
        host_stdio_put_line("Enter the Clue ");
        host_stdio_color(light_cyan);
        if (!read_answer(clue) || clue.empty()) break;
        commas_to_blanks(clue);
        host_stdio_put_line("");
        host_stdio_color(white);
        host_stdio_put_line("Enter the first word ");
        host_stdio_color(light_green);
        if (!read_answer(word1)) return input_ended();
        commas_to_blanks(word1);
        host_stdio_put_line("");
        host_stdio_color(white);
        host_stdio_put_line("Enter the second word ");
        host_stdio_color(light_green);
        if (!read_answer(word2)) return input_ended();
        commas_to_blanks(word2);
        host_stdio_color(light_red);
        host_stdio_put("Is this correct?  ");
        host_stdio_color(white);
        host_stdio_put("(Y/n)  ");
        if (!read_answer(answer)) return input_ended();
        upper_in_place(answer);
        if (answer == "N") continue;

        upper_in_place(clue);
        upper_in_place(word1);
        upper_in_place(word2);
        question_fields q;
        q.clue = clue;
        q.word1 = word1;
        q.word2 = word2;
        uint32_t offset = 0;
        rc = append_point(offset);
        if (!rc) rc = tool_write_at(dat_file, offset, record_bytes(q));
        if (rc) return file_failure("write", dat_file, rc);
    }
    host_stdio_clear_screen();
    host_stdio_color(white);
    host_stdio_put_line("Done...........");
    return 0;
}

bool rzqtool_switch_known(std::string_view argument) {
    std::string choice(argument);
    upper_in_place(choice);
    return choice.empty() || choice == "/D" || choice == "/R" || choice == "/M";
}

int run_rzqtool(std::string_view argument) {
    std::string choice(argument);
    upper_in_place(choice);
    host_stdio_clear_screen();
    int code;
    if (choice == "/D") code = dump_questions();
    else if (choice == "/R") code = rebuild_questions();
    else if (choice == "/M") code = merge_new_clues();
    else code = enter_questions();
    host_stdio_finish();
    return code;
}
