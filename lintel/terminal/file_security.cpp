// The file security list: directory, pattern, level and password per entry; the first
// entry that matches the file decides, and may ask the caller for the password.
#include "lintel/terminal/file_security.h"

#include "lintel/support/caller_record.h"
#include "lintel/support/dos_file.h"
#include "lintel/support/dos_path.h"
#include "lintel/support/fatal_error.h"
#include "lintel/support/readbas.h"
#include "lintel/support/text_edit.h"
#include "lintel/terminal/caller_log.h"
#include "lintel/terminal/line_input.h"
#include "lintel/terminal/macros.h"
#include "lintel/terminal/more_prompt.h"
#include "lintel/terminal/output.h"

namespace {
constexpr int password_max = 20;
constexpr int pattern_max = 20;
}  // namespace

bool check_access_password(std::string_view label, int required_level, std::string_view password,
                           std::string_view refusal_text) {
    if (caller.security_level < required_level) {
        param_3 = label;
        cstr<128> message(refusal_text);
        message.append(" ($3$)");
        log_message(message, true);
        auto_pause();
        return false;
    }
    if (password.empty()) return true;
    param_3 = label;
    put_macro_text("$YELLOW$Enter password for ($3$) access: ");
    cstr<password_max> answer;
    edit_line(answer, password_max, false);
    put_newline();
    if (answer.empty() || caller.end_of_call) return false;
    upper_case(answer);
    cstr<password_max> wanted(password);
    upper_case(wanted);
    if (answer == wanted) return true;
    cstr<password_max> masked;
    for (int i = 0; i < answer.size(); i++) masked.append_char('*');
    param_3 = masked;
    param_4 = label;
    log_message("Incorrect password ($3$) for ($4$)", true);
    auto_pause();
    return false;
}

bool check_file_access(std::string_view file_path, std::string_view list_path) {
    static constexpr std::string_view refusal = "Insufficient Download Security for";
    cstr<128> path(file_path);
    cstr<50> directory = path_directory(path);
    cstr<50> bare = strip_directory(path);
    cstr<50> list(list_path);
    if (!readbas_open(list)) {
        set_file_name(list);
        cant_open_error(security_list_open_error);
    }
    cstr<255> entry_directory, pattern, password;
    while (!readbas_eof()) {
        readbas_path_item(entry_directory);
        if (entry_directory == end_of_data_text) break;
        readbas_item(pattern, pattern_max);
        int16_t level = 0;
        readbas_int_item(level);
        readbas_item(password, password_max);
        if (password == end_of_data_text) password.clear();
        upper_case(password);
        if (password == "FREE" || password == "NOTIME") password.clear();
        if (!entry_directory.empty() && !(entry_directory == directory)) continue;
        upper_case(pattern);
        cstr<50> label = (pattern.empty() || pattern == "*.*") ? bare : cstr<50>(pattern);
        if (wildcard_match(pattern, bare)) {
            readbas_close();
            return check_access_password(label, level, password, refusal);
        }
    }
    readbas_close();
    return true;
}
