// The configuration maker's dialogue: the question table, the old-value cycle and the
// replacing write of the configuration file.
#include "tools/rzconfig/config_maker.h"

#include <string>
#include <vector>

#include "game/configuration_format.h"
#include "game/text_lines_format.h"
#include "platform/host_files.h"
#include "platform/host_stdio.h"
#include "tools/common/tool_files.h"

// PC console colours the dialogue writes in.
enum : int { light_grey = 7, light_green = 10, light_cyan = 11, light_red = 12, yellow = 14, white = 15 };

// The treatment works on the value finally chosen, be it typed, kept from the old file or taken
// from the fallback, so an old value is changed by it as well.
enum treatment : int { as_typed, upper_cut_40, zero_becomes_3 };

// One row per line of the configuration file; run_rzconfig asks the rows from top to bottom and
// appends one output line for each.
struct config_question {
    // Counts from 1 and serves only to find the old value; where the new value lands depends on
    // the row's place in the table.
    int line;
    std::string_view prompt;  // empty: the line is written empty without a question
    // Used when both the answer and the old value are empty. It is treated like an answer, so
    // "rz.blt" is written as "RZ.BLT".
    std::string_view fallback;
    treatment how;
};

// The rows must stay in the order of the file's lines with no gap, because the output follows the
// table and not the line numbers.
static const config_question config_questions[config_line_count] = {
    {config_driver_line, "Enter Driver type: Interrupt, Hardware or Bios", "", as_typed},
    {config_bbs_name_line, "Enter your BBS name", "Maplecrest Works", as_typed},
    {config_sysop_first_line, "Enter the Sysop's first name", "Jory", as_typed},
    {config_sysop_last_line, "Enter the Sysop's last name", "Tamberlin", as_typed},
    {config_reserved_line, "", "", as_typed},
    {config_bulletin_line, "Enter the path/name of the bulletin ", "rz.blt", upper_cut_40},
    {config_chances_line, "Enter the number of guesses for each game (Default: 5)", "5", as_typed},
    {config_games_per_run_line, "How many chances to play each game (Default: 3)", "3", as_typed},
    {config_games_per_day_line, "How many games can be played in a day? (default: 3) ", "3", zero_becomes_3},
    {config_adopt_line, "Do you want the Adopt-A-Door option?", "Y", as_typed},
    {config_comment_line, "Do you want the player to leave a comment? (Y/n)", "Y", upper_cut_40},
};

// a to z become A to Z, then the text is cut to 40 characters.
static std::string upper_40(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = char(c - 32);
    // The size test matters: resize on a shorter text would pad it with NUL characters up to 40.
    if (text.size() > 40) text.resize(40);
    return text;
}

static std::string treated(std::string value, treatment how) {
    switch (how) {
        case upper_cut_40: return upper_40(value);
        // Only the exact text "0" is replaced; "00" or "0 " goes through as typed.
        case zero_becomes_3: return value == "0" ? "3" : value;
        case as_typed: break;
    }
    return value;
}

// An answer line, cut to the 255 characters of the DOS line buffer; false at end of input.
static bool read_answer(std::string& answer) {
    if (!host_stdio_get_line(answer)) return false;
    if (answer.size() > 255) answer.resize(255);
    return true;
}

// Ends the dialogue with a message and gives the exit code 1, so that callers can return its
// result directly.
static int stop_with(std::string_view message) {
    host_stdio_color(white);
    host_stdio_put_line("");
    host_stdio_put_line(message);
    host_stdio_finish();
    return 1;
}

static int file_failure(std::string_view action, std::string_view file, int dos_error) {
    std::string message = "Error: cannot ";
    message += action;
    message += " ";
    message += file;
    message += " (" + tool_error_text(dos_error) + ")";
    return stop_with(message);
}

// The last line gets its CR LF too, so one empty line becomes "\r\n" while no lines at all give an
// empty text.
static std::string dos_text(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

// Each line is copied into a string of its own, so the result doesn't depend on the split lines or
// on data, which back_up reuses for its second read.
static std::vector<std::string> lines_of(std::string_view data) {
    std::vector<std::string> lines;
    for (const cstr<255>& line : split_text_lines(data)) lines.emplace_back(line.view());
    return lines;
}

// Copies the existing configuration into RZcnf.bak (at least one line) and reads the old
// values back from it.
static int back_up(std::string_view config_name, std::vector<std::string>& old_lines) {
    std::string data;
    int rc = tool_read_file(config_name, data);
    if (rc) return file_failure("read", config_name, rc);
    std::vector<std::string> lines = lines_of(data);
    // An empty file would give an empty backup; with this line the backup holds "\r\n" and the old
    // values start from one empty line.
    if (lines.empty()) lines.emplace_back();
    // The backup is built from the split lines, not copied byte for byte, so each of its lines
    // ends in CR LF. It replaces the backup of an earlier run, and it is made before the first
    // question.
    rc = tool_replace_file(config_backup_name, dos_text(lines));
    if (rc) return file_failure("write", config_backup_name, rc);
    rc = tool_read_file(config_backup_name, data);
    if (rc) return file_failure("read", config_backup_name, rc);
    old_lines = lines_of(data);
    return 0;
}

// Fails early when the new file could not be made beside the configuration file.
static int check_writable(std::string_view config_name) {
    // This is the name tool_replace_file writes to, so a missing directory shows up here and not
    // after all the questions are answered.
    std::string probe = std::string(config_name) + ".tmp";
    int16_t handle = -1;
    int rc = host_file_create(probe, &handle);
    if (rc) return file_failure("create", config_name, rc);
    host_file_close(handle);
    // The probe must not stay behind: the sysop may still end the dialogue before anything is
    // written.
    host_file_delete(probe);
    return 0;
}

int run_rzconfig() {
    std::string answer;
    host_stdio_clear_screen();
    host_stdio_color(white);
    host_stdio_put_line("This program will create a configuration file for Rhymaze");
    host_stdio_color(yellow);
    host_stdio_put_line("");
    host_stdio_color(light_cyan);
    host_stdio_put("Do you wish to continue? (y/N)  ");
    host_stdio_color(white);
    if (!read_answer(answer)) return stop_with("No answer on standard input; nothing was written.");
    answer = upper_40(answer);
    // Only an empty answer or a lone n or N stops, and that counts as success; "no" goes on like
    // any other text.
    if (answer.empty() || answer == "N") {
        host_stdio_finish();
        return 0;
    }

    host_stdio_clear_screen();
    host_stdio_color(light_green);
    host_stdio_put("Enter name of configuration file ");
    host_stdio_color(white);
    host_stdio_put_line(" (Default = RZ.CNF");
    if (!read_answer(answer)) return stop_with("No answer on standard input; nothing was written.");
    std::string config_name = answer.empty() ? "RZ.CNF" : upper_40(answer);

    int16_t handle = -1;
    // Being able to open the file for reading is what decides between editing and starting anew;
    // the handle itself isn't needed, as back_up reads by name.
    bool editing = host_file_open(config_name, host_open_read, &handle) == dos_ok;
    if (editing) host_file_close(handle);
    std::vector<std::string> old_lines;
    int rc = editing ? back_up(config_name, old_lines) : check_writable(config_name);
    if (rc) return rc;

    host_stdio_clear_screen();
    std::vector<std::string> new_lines;
    for (const config_question& question : config_questions) {
        // The old line of the same number (line 5 is read past); missing lines read empty.
        size_t old_index = size_t(question.line - 1);
        std::string old_value = old_index < old_lines.size() ? old_lines[old_index] : "";
        // The reserved line still takes its place in the output; without it every later value
        // would move up one line.
        if (question.prompt.empty()) {
            new_lines.emplace_back();
            continue;
        }
        host_stdio_color(light_cyan);
        host_stdio_put_line(question.prompt);
        host_stdio_color(white);
        if (editing) host_stdio_put_line("OLD> " + old_value);
        host_stdio_put("NEW> ");
        if (!read_answer(answer)) {
            return stop_with("Input ended before every question was answered; " + config_name +
                             " was not changed.");
        }
        if (answer.empty() && editing) answer = old_value;
        if (answer.empty()) answer = question.fallback;
        new_lines.push_back(treated(answer, question.how));
    }

    // Nothing is written to the configuration file until all lines are collected, so input that
    // ends halfway leaves it untouched.
    rc = tool_replace_file(config_name, dos_text(new_lines));
    if (rc) return file_failure("write", config_name, rc);
    host_stdio_color(light_red);
    host_stdio_put_line("");
    host_stdio_put_line("Configuration file created");
    host_stdio_color(light_grey);
    host_stdio_put_line(" ");
    host_stdio_finish();
    return 0;
}
