// PCBoard's caller log: lines of exactly 62 characters and CR LF, appended one at a time,
// with a copy to the printer while PCBoard's printer switch is on.
#include "lintel/terminal/caller_log.h"

#include <string>

#include "lintel/support/caller_record.h"
#include "lintel/support/heap_text.h"
#include "lintel/support/host_log.h"
#include "lintel/support/kit_text_file.h"
#include "lintel/support/pcboard_layout.h"
#include "lintel/support/text_edit.h"
#include "lintel/terminal/macros.h"
#include "lintel/terminal/output.h"
#include "platform/host_printer.h"

namespace {

constexpr int caller_log_width = 62;
constexpr int message_limit = 128;
constexpr std::string_view message_indent = "      ";
constexpr int printer_count = 3;  // LPT1 to LPT3

}  // namespace

void log_line(std::string_view text, bool copy_to_host_log) {
    cstr<255> line(text);
    // The log is read by the sysop's programs: a caller's name in it opens no code there.
    expand_macros(line, macro_values::inert);
    if (copy_to_host_log) host_log_line(line.view());
    if (caller.pcboard_sys[sys_printer_switch] == '-') {
        std::string printed(line.view());
        printed += "\r\n";
        print_text(printed);
    }
    std::string_view path = heap_view(caller.system_settings.caller_log_path);
    if (path.empty()) return;
    kit_text_file log;
    text_assign(log, path);
    if (text_append(log) != 0) return;
    text_write_line(log, fixed_width(line, caller_log_width));
    text_close(log);
}

void log_message(std::string_view text, bool show, bool copy_to_host_log) {
    std::string_view message = text.substr(0, message_limit);
    if (show) {
        std::string shown("$WHITE$");
        shown += message;
        put_macro_line(shown);
    }
    std::string logged(message_indent);
    logged += message;
    log_line(logged, copy_to_host_log);
}

void print_text(std::string_view text) {
    int16_t port = caller.system_settings.printer_port;
    if (port == 0) return;
    for (char c : text) {
        // A printer number the BIOS does not have answers as a printer that timed out.
        uint8_t status = (port >= 1 && port <= printer_count)
                             ? host_printer.print_char(port - 1, uint8_t(c))
                             : printer_status_timeout;
        if (status & printer_status_timeout) {
            caller.pcboard_sys[sys_printer_switch] = ' ';
            caller.pcboard_sys[sys_printer_switch + 1] = '0';
            caller.printer_echo = false;
            return;
        }
    }
}
