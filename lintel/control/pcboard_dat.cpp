// PCBOARD.DAT: the numbered lines the kit keeps, read in order through READBAS into
// system_settings, com_port, cts_check_off and default_color.
#include "lintel/control/pcboard_dat.h"

#include <cstdint>
#include <string_view>

#include "lintel/support/caller_record.h"
#include "lintel/support/dos_path.h"
#include "lintel/support/fatal_error.h"
#include "lintel/support/heap_text.h"
#include "lintel/support/pcboard_layout.h"
#include "lintel/support/readbas.h"
#include "lintel/terminal/local_console.h"

namespace {

// Nothing after this line is used.
constexpr int last_used_line = 150;

enum class line_kind : uint8_t {
    version,        // line 1
    heap,           // heap text
    flag,           // true on a first character '-' or 'Y'
    number,         // integer of the first 9 characters
    com_port,       // cleaned text: COMn or NONE
    archive_ext,    // raw text, 4
    sysop_macro,    // heap text into sysop_macros[index]
    color_part,     // raw text, 10: colour part of default_color
    intensity_part, // raw text, 4: intensity part of default_color
    event_time,     // cleaned text, 7
    cts_check_off,  // flag kept in the caller record itself
};

struct dat_line {
    int16_t line;
    line_kind kind;
    char* pcboard_settings::*heap = nullptr;
    bool pcboard_settings::*flag = nullptr;
    int16_t pcboard_settings::*number = nullptr;
    int index = 0;
};

constexpr dat_line heap_line(int16_t line, char* pcboard_settings::*field) {
    return {line, line_kind::heap, field, nullptr, nullptr, 0};
}
constexpr dat_line flag_line(int16_t line, bool pcboard_settings::*field) {
    return {line, line_kind::flag, nullptr, field, nullptr, 0};
}
constexpr dat_line number_line(int16_t line, int16_t pcboard_settings::*field) {
    return {line, line_kind::number, nullptr, nullptr, field, 0};
}
constexpr dat_line special_line(int16_t line, line_kind kind, int index = 0) {
    return {line, kind, nullptr, nullptr, nullptr, index};
}

// The lines the door uses, in file order; every other line up to 150 is read and dropped.
// Line 82 is a flag the door reads and does not use.
constexpr dat_line dat_lines[] = {
    special_line(1, line_kind::version),
    heap_line(2, &pcboard_settings::sysop_name),
    flag_line(5, &pcboard_settings::local_graphics),
    heap_line(29, &pcboard_settings::users_path),
    heap_line(30, &pcboard_settings::caller_log_path),
    heap_line(33, &pcboard_settings::file_security_path),
    heap_line(41, &pcboard_settings::node_file_path),
    heap_line(47, &pcboard_settings::logoff_file),
    special_line(52, line_kind::com_port),
    heap_line(56, &pcboard_settings::off_hook_command),
    special_line(57, line_kind::cts_check_off),
    flag_line(61, &pcboard_settings::off_hook_on_exit),
    flag_line(71, &pcboard_settings::raw_input),
    flag_line(78, &pcboard_settings::exit_after_caller),
    flag_line(81, &pcboard_settings::check_expiration),
    number_line(89, &pcboard_settings::keyboard_timeout),
    flag_line(90, &pcboard_settings::network),
    heap_line(91, &pcboard_settings::node_name),
    number_line(93, &pcboard_settings::chat_poll_seconds),
    heap_line(94, &pcboard_settings::board_name),
    special_line(96, line_kind::archive_ext),
    special_line(97, line_kind::sysop_macro, 0),
    special_line(98, line_kind::sysop_macro, 1),
    special_line(99, line_kind::sysop_macro, 2),
    special_line(100, line_kind::sysop_macro, 3),
    special_line(101, line_kind::sysop_macro, 4),
    special_line(102, line_kind::sysop_macro, 5),
    special_line(103, line_kind::sysop_macro, 6),
    special_line(104, line_kind::sysop_macro, 7),
    special_line(105, line_kind::sysop_macro, 8),
    special_line(106, line_kind::sysop_macro, 9),
    special_line(110, line_kind::color_part),
    special_line(111, line_kind::intensity_part),
    flag_line(112, &pcboard_settings::event_active),
    special_line(113, line_kind::event_time),
    number_line(114, &pcboard_settings::event_margin),
    flag_line(116, &pcboard_settings::event_no_cut),
    number_line(119, &pcboard_settings::printer_port),
};

// The serial port of line 52: a fourth character E (NONE) is no port, a digit is its
// number; anything else (a short or garbled line) is no port either.
int16_t com_port_of(const cstr<255>& line) {
    uint8_t c = line.at1(4);
    if (c >= '0' && c <= '9') return int16_t(c - '0');
    return 0;
}

void check_version_line(const cstr<255>& line) {
    if (line.at1(21) != '1' || line.at1(22) != '4')
        local_write("Warning: not tested with this version of PCBoard!\r\n");
    caller.system_settings.pcboard_14_5 = line.at1(24) >= '5';
}

}  // namespace

void read_pcboard_dat() {
    cstr<50> path = make_path(caller.system_dir, "PCBOARD.DAT");
    if (!readbas_open(path)) cant_open_error(pcboard_dat_open_error);

    pcboard_settings& settings = caller.system_settings;
    cstr<255> line;
    cstr<255> color_part;
    int next = 0;  // index into dat_lines
    constexpr int used_lines = int(sizeof dat_lines / sizeof dat_lines[0]);
    for (int number = 1; number <= last_used_line && next < used_lines; number++) {
        if (dat_lines[next].line != number) {
            readbas_line(line, 256);
            continue;
        }
        const dat_line& entry = dat_lines[next++];
        switch (entry.kind) {
        case line_kind::version:
            readbas_line(line, 256);
            check_version_line(line);
            break;
        case line_kind::heap:
            readbas_heap_line(settings.*entry.heap);
            break;
        case line_kind::flag:
            readbas_bool_line(settings.*entry.flag);
            break;
        case line_kind::number:
            readbas_int_line(settings.*entry.number);
            break;
        case line_kind::cts_check_off:
            readbas_bool_line(caller.cts_check_off);
            break;
        case line_kind::com_port:
            readbas_line(line, 256);
            caller.com_port = com_port_of(line);
            break;
        case line_kind::archive_ext:
            readbas_raw_line(line, 5);
            settings.archive_ext = line;
            break;
        case line_kind::sysop_macro:
            readbas_heap_line(settings.sysop_macros[entry.index]);
            break;
        case line_kind::color_part:
            readbas_raw_line(color_part, 11);
            break;
        case line_kind::intensity_part: {
            readbas_raw_line(line, 5);
            cstr<12> color(line.view() == "1" ? std::string_view("0;1") : line.view());
            color.append(";");
            color.append(color_part);
            caller.default_color = color;
            // The console starts in the BBS's default colour.
            cstr<20> sequence("\x1b[");
            sequence.append(color);
            sequence.append("m");
            local_write(sequence);
            break;
        }
        case line_kind::event_time:
            readbas_line(line, 8);
            settings.event_time = line;
            break;
        }
    }
    readbas_close();

    if (settings.network) savestr_append(settings.caller_log_path, heap_view(settings.node_name));
    caller.seven_bit = caller.pcboard_sys[sys_graphics_mode] == '7';
}
