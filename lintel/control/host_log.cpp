// The door's reports copied to standard error as "PROGRAM[NODE]: text" lines, when standard
// error is neither the caller's line nor the local console's terminal (the platform answers).
#include "lintel/control/host_log.h"

#include "lintel/control/caller_record.h"
#include "lintel/support/heap_text.h"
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
    auto blank = [](char c) { return uint8_t(c) <= 32 || uint8_t(c) == 127; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    for (char c : text) line.append_char(blank(c) ? ' ' : c);
    return line;
}

void host_log_line(std::string_view text) {
    if (!host_door_stdio.error_is_separate()) return;
    cstr<255> line = host_log_text(text);
    host_door_stdio.write_error_line(line.view());
}
