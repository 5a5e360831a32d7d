// The one caller record of the door and its reset.
#include "lintel/support/caller_record.h"

#include "lintel/support/heap_text.h"

caller_record caller;

void reset_caller_record() {
    pcboard_settings& s = caller.system_settings;
    char** heap_texts[] = {&s.sysop_name, &s.users_path, &s.caller_log_path,
                           &s.file_security_path, &s.node_file_path, &s.logoff_file,
                           &s.off_hook_command, &s.node_name, &s.board_name};
    for (char** text : heap_texts) free_str(*text);
    for (char*& text : s.sysop_macros) free_str(text);
    caller = caller_record{};
}
