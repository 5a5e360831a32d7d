// The door's reports copied to standard error as "PROGRAM[NODE]: text" lines, when standard
// error is neither the caller's line nor the local console's terminal (the platform answers),
// written as UTF-8 from the door's code page 437.
#include "lintel/support/host_log.h"

#include <string>

#include "lintel/support/caller_record.h"
#include "lintel/support/heap_text.h"
#include "lintel/support/text_edit.h"
#include "platform/cp437.h"
#include "platform/host_stdio.h"

cstr<16> host_log_program("lintel");

void reset_host_log() { host_log_program = "lintel"; }

cstr<255> host_log_text(std::string_view text) {
    cstr<255> line(host_log_program);
    line.append("[");
    std::string_view node = heap_view(caller.system_settings.node_name);
    while (!node.empty() && node.back() == ' ') node.remove_suffix(1);
    while (!node.empty() && node.front() == ' ') node.remove_prefix(1);
    line.append(node.empty() ? std::string_view("-") : node);
    line.append("]: ");
    cstr<255> shown(blank_controls(text));
    trim_left(shown);
    trim_right(shown);
    line.append(shown.view());
    return line;
}

void host_log_write(std::string_view text) {
    cstr<255> line = host_log_text(text);
    std::string utf8;
    for (char c : line.view()) {
        const cp437_utf8_form& form = cp437_utf8.form[uint8_t(c)];
        utf8.append(form.bytes, form.length);
    }
    host_door_stdio.write_error_line(utf8);
}

void host_log_line(std::string_view text) {
    if (host_door_stdio.error_is_separate()) host_log_write(text);
}
