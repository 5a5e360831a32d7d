// The macro table and expand_macros with the actions of its 70 macros. Every expansion
// works on its own buffer on the stack, so an action that puts text (@WAIT@) may expand again.
// The buffer marks the bytes that a macro's value put there: a search never matches them, so
// a value (a caller's name, a parameter) is data and never expanded again.
#include "lintel/terminal/macros.h"

#include <charconv>
#include <cstring>
#include <string>

#include "lintel/support/byte_fields.h"
#include "lintel/support/caller_record.h"
#include "lintel/support/clock_text.h"
#include "lintel/support/dos_file.h"
#include "lintel/support/heap_text.h"
#include "lintel/support/inert_text.h"
#include "lintel/support/mbf_real.h"
#include "lintel/support/number_text.h"
#include "lintel/support/pcboard_files.h"
#include "lintel/support/pcboard_layout.h"
#include "lintel/support/text_edit.h"
#include "lintel/terminal/colors.h"
#include "lintel/terminal/more_prompt.h"
#include "lintel/terminal/output.h"
#include "lintel/terminal/time_limits.h"

uint8_t message_header[128] = {};

namespace {
using macro_text = cstr<128>;  // a replacement is cut to 128 characters

// The text being expanded, with a mark on every byte that came from a macro's value.
struct work_buffer {
    cstr<255> text;
    bool from_value[255] = {};

    bool marked(int at, int length) const {
        for (int i = at; i < at + length && i <= text.size(); i++)
            if (from_value[i - 1]) return true;
        return false;
    }
    // 1-based position of the first occurrence made only of the text's own bytes; 0 if none.
    int find1(std::string_view name) const {
        if (name.empty()) return 0;
        std::string_view all = text.view();
        for (size_t p = all.find(name); p != std::string_view::npos; p = all.find(name, p + 1))
            if (!marked(int(p) + 1, int(name.size()))) return int(p) + 1;
        return 0;
    }
    uint8_t at1(int pos) const { return text.at1(pos); }
    bool own_byte(int pos) const { return pos >= 1 && pos <= text.size() && !from_value[pos - 1]; }
    // Replaces length bytes from the 1-based at by with (marked as value when it is one); the
    // buffer keeps its first 255 characters.
    void replace1(int at, int length, std::string_view with, bool is_value = true) {
        cstr<255> next;
        bool marks[255] = {};
        auto take = [&](std::string_view part, const bool* part_marks, bool mark) {
            for (size_t i = 0; i < part.size() && next.size() < 255; i++) {
                marks[next.size()] = part_marks ? part_marks[i] : mark;
                next.append_char(part[i]);
            }
        };
        std::string_view all = text.view();
        take(all.substr(0, size_t(at - 1)), from_value, false);
        take(with, nullptr, is_value);
        size_t tail = size_t(at - 1 + length);
        if (tail < all.size()) take(all.substr(tail), from_value + tail, false);
        text = next;
        std::memcpy(from_value, marks, sizeof marks);
    }
};

// Every occurrence of name replaced by value, searching again from the start after each
// one, at most replace_all_limit times (the buffer's own bytes only).
void replace_all(work_buffer& work, std::string_view name, std::string_view value) {
    macro_text with(value);
    for (int done = 0; done < replace_all_limit; done++) {
        int at = work.find1(name);
        if (!at) return;
        work.replace1(at, int(name.size()), with);
    }
}

// The first pass restarts at most this often, so that an expansion ends after a bounded number
// of actions whatever the text holds.
constexpr int restart_limit = 19;
constexpr int first_pass_start = 4;  // $5W$: numbers 1 to 3 are the parameter pass

// message_header fields (BASIC singles).
constexpr int header_active_messages_offset = 8;
constexpr int header_callers_offset = 12;

// Membership of conference n: bit 7 of byte 119 + 5 x n of the conference table.
constexpr int member_table_base = 119;
constexpr int member_entry_size = 5;
constexpr uint8_t member_bit = 0x80;

template <int N>
macro_text trimmed(const cstr<N>& text) {
    macro_text t(text);
    trim_right(t);
    return t;
}
macro_text field_text(const uint8_t* image, int offset, int width) {
    return macro_text(get_chars(image, offset, width));
}
macro_text field_trimmed(const uint8_t* image, int offset, int width) {
    return trimmed(field_text(image, offset, width));
}
macro_text with_commas(std::string_view digits) { return insert_commas(digits); }
macro_text int_commas(int16_t value) { return with_commas(int_to_text(value)); }
macro_text word_commas(uint16_t value) { return with_commas(word_to_text(value)); }
// All the digits of a 32-bit value: the kit's 8-character number text would show the
// first 8 digits of a larger value, a different number.
macro_text long_commas(int32_t value) {
    char digits[12];
    auto result = std::to_chars(digits, digits + sizeof digits, value);
    return with_commas(std::string_view(digits, size_t(result.ptr - digits)));
}
macro_text single_commas(const uint8_t* mbf) { return with_commas(mbf_single_to_text(mbf)); }

// A value source: false when the source was never read (the macro stays in the text).
using value_source = bool (*)(macro_text& value);

bool connect_speed(macro_text& v) {
    v = field_trimmed(caller.pcboard_sys, sys_connect_speed, sys_speed_width);
    return true;
}
bool heap_trimmed(const char* heap, macro_text& v) {
    if (!heap) return false;
    v = heap_view(heap);
    trim_right(v);
    return true;
}
bool time_left_value(macro_text& v) {
    v = int_commas(get_i16(caller.pcboard_sys, sys_minutes_left));
    return true;
}
bool first_name_value(macro_text& v) { v = caller.first_name; return true; }
bool user_name_value(macro_text& v) { v = caller.user_name; return true; }
bool day_bytes_value(macro_text& v) {
    v = with_commas(mbf_bytes_k_text(caller.user_record + user_bytes_today));
    return true;
}
bool download_limit_value(macro_text& v) {
    int16_t limit = get_i16(caller.pcboard_sys, sys_download_limit);
    if (limit == sys_unlimited_download_k) {
        v = "Unlimited";
    } else {
        cstr<9> k(int_to_text(limit));
        k.append_char('k');
        v = with_commas(k);
    }
    return true;
}
bool downloads_left_value(macro_text& v) {
    if (get_i16(caller.pcboard_sys, sys_download_limit) == sys_unlimited_download_k) {
        v = "Unlimited";
    } else {
        cstr<9> k(word_to_text(download_k_left()));
        k.append_char('k');
        v = with_commas(k);
    }
    return true;
}
// Reads record 0 of the message base named in the caller record into message_header and
// gives its caller count; "-1" when no base is named or it cannot be read.
bool message_callers_value(macro_text& v) {
    v = "-1";
    if (caller.message_base_name.empty() || !dos_exists(caller.message_base_name)) return true;
    int16_t handle = dos_open(caller.message_base_name, dos_mode_read);
    if (handle < 0) return true;
    uint8_t header[sizeof message_header];
    int32_t got = dos_read(handle, header, sizeof header);
    dos_close(handle);
    if (got != int32_t(sizeof header)) return true;
    std::memcpy(message_header, header, sizeof header);
    v = single_commas(message_header + header_callers_offset);
    return true;
}

// Actions for the macros that do more than replace.
enum class macro_kind : uint8_t {
    value,           // every occurrence replaced by the value
    sequence,        // replaced by the value, then every remaining occurrence removed
    effect,          // the effect happens, then every occurrence is removed
    if_member,       // $IFMEMBER-n? : YES or "NO "
    color_codes,     // @X + background + foreground digits
};

struct macro_entry {
    std::string_view name;
    macro_kind kind;
    value_source value;  // value and sequence kinds
    void (*effect)();    // effect and sequence kinds (may be null)
};

void clear_screen_effect() { line_counter = line_counter_page_top; }
void non_stop_effect() { line_counter = line_counter_non_stop; }

#define VALUE(name, body) {name, macro_kind::value, [](macro_text& v) -> bool { body }, nullptr}

// Numbers 1 to 70 as index + 1: the number is the order of expansion.
constexpr macro_entry macro_table[macro_count] = {
    VALUE("$2$", v = param_2; return true;),
    VALUE("$3$", v = param_3; return true;),
    VALUE("$4$", v = param_4; return true;),
    VALUE("$5W$", v = word_commas(param_5w); return true;),
    VALUE("$6W$", v = word_commas(param_6w); return true;),
    VALUE("$7L$", v = long_commas(param_7l); return true;),
    VALUE("$8S$", v = single_commas(param_8s); return true;),
    {"$C$", macro_kind::value, connect_speed, nullptr},
    VALUE("$B$", v = field_trimmed(caller.pcboard_sys, sys_port_speed, sys_speed_width);
          return true;),
    VALUE("$N$", v = int_commas(caller.com_port); return true;),
    VALUE("$R$", v = caller.door_res_name; return true;),
    VALUE("$@$", v = "@"; v.append(caller.system_dir); v.append("\\$DOOR.NAM"); return true;),
    {"$FIRST$", macro_kind::value, first_name_value, nullptr},
    VALUE("$SCRATCH$", v = caller.scratch_name; return true;),
    VALUE("$MAIL$", v = caller.mail_name; return true;),
    VALUE("$SYSOP$", return heap_trimmed(caller.system_settings.sysop_name, v);),
    {"$NAME$", macro_kind::value, user_name_value, nullptr},
    VALUE("$CONF$", v = word_to_text(caller.user_record[user_conference_shown]); return true;),
    {"$TIME$", macro_kind::value, time_left_value, nullptr},
    VALUE("$NODE$", return heap_trimmed(caller.system_settings.node_name, v);),
    VALUE("$CONFNUM$", v = int_commas(caller.conference); return true;),
    VALUE("@BOARDNAME@", return heap_trimmed(caller.system_settings.board_name, v);),
    {"@BYTELIMIT@", macro_kind::value, download_limit_value, nullptr},
    {"@BYTESLEFT@", macro_kind::value, downloads_left_value, nullptr},
    VALUE("@CITY@", v = field_trimmed(caller.user_record, user_city, user_city_width); return true;),
    VALUE("@DATAPHONE@", v = field_trimmed(caller.user_record, user_data_phone, user_phone_width);
          return true;),
    {"@DAYBYTES@", macro_kind::value, day_bytes_value, nullptr},
    VALUE("@DLBYTES@", v = with_commas(mbf_bytes_k_text(caller.user_record + user_total_downloaded));
          return true;),
    VALUE("@DLFILES@", v = word_commas(get_u16(caller.user_record, user_downloads)); return true;),
    VALUE("@EXPDATE@",
          v = yymmdd_to_mmddyy(get_chars(caller.user_record, user_expiration_date, yymmdd_width));
          return true;),
    {"@FIRST@", macro_kind::value, first_name_value, nullptr},
    VALUE("@HOMEPHONE@", v = field_trimmed(caller.user_record, user_home_phone, user_phone_width);
          return true;),
    VALUE("@INCONF@", v = caller.conference_name; return true;),
    VALUE("@LASTDATEON@",
          v = yymmdd_to_mmddyy(get_chars(caller.user_record, user_last_date_on, yymmdd_width));
          return true;),
    VALUE("@LASTTIMEON@", v = field_text(caller.user_record, user_last_time_on, hh_mm_width); return true;),
    {"@NUMCALLS@", macro_kind::value, message_callers_value, nullptr},
    VALUE("@NUMTIMESON@", v = word_commas(get_u16(caller.user_record, user_times_on)); return true;),
    VALUE("@SECURITY@", v = int_commas(caller.security_level); return true;),
    VALUE("@SYSDATE@", v = date_text(); return true;),
    VALUE("@SYSTIME@", v = time_text(); return true;),
    {"@TIMELEFT@", macro_kind::value, time_left_value, nullptr},
    VALUE("@TIMELIMIT@", v = int_commas(get_i16(caller.pcboard_sys, sys_time_allowed)); return true;),
    VALUE("@TIMEUSED@", v = int_commas(minutes_used()); return true;),
    VALUE("@UPBYTES@", v = with_commas(mbf_bytes_k_text(caller.user_record + user_total_uploaded));
          return true;),
    VALUE("@UPFILES@", v = word_commas(get_u16(caller.user_record, user_uploads)); return true;),
    {"@USER@", macro_kind::value, user_name_value, nullptr},
    VALUE("$LASTMSGNO$", v = long_commas(caller.last_message_number); return true;),
    VALUE("$MSGCOUNT$", v = single_commas(message_header + header_active_messages_offset); return true;),
    VALUE("$YES$", v = "YES"; return true;),
    VALUE("$NO$", v = "NO"; return true;),
    VALUE("@EVENT@", v = caller.system_settings.event_time; return true;),
    VALUE("$RED$", v = ansi_color(1); return true;),
    VALUE("$GREEN$", v = ansi_color(2); return true;),
    VALUE("$YELLOW$", v = ansi_color(3); return true;),
    VALUE("$BLUE$", v = ansi_color(4); return true;),
    VALUE("$MAGENTA$", v = ansi_color(5); return true;),
    VALUE("$CYAN$", v = ansi_color(6); return true;),
    VALUE("$WHITE$", v = ansi_color(7); return true;),
    VALUE("$GRAY$", v = ansi_color(8); return true;),
    VALUE("$DEFAULT$", v = ansi_color(0); return true;),
    {"@CLS@", macro_kind::sequence, [](macro_text& v) -> bool { v = "\x1b[2J\f"; return true; },
     clear_screen_effect},
    {"$CLREOL$", macro_kind::sequence, [](macro_text& v) -> bool { v = "\x1b[K"; return true; },
     nullptr},
    {"$NONSTOP$", macro_kind::effect, nullptr, non_stop_effect},
    {"@MORE@", macro_kind::effect, nullptr, force_more},
    {"@WAIT@", macro_kind::effect, nullptr, pause_for_enter},
    {"$IFMEMBER-", macro_kind::if_member, nullptr, nullptr},
    VALUE("$PLAY$", v = caller.home_dir; return true;),
    {"@X", macro_kind::color_codes, nullptr, nullptr},
    {"@BEEP@", macro_kind::effect, nullptr, put_bell},
    {"@BPS@", macro_kind::value, connect_speed, nullptr},
};

#undef VALUE

// Removes every occurrence of name (each removal shortens the buffer, so this ends).
void remove_all(work_buffer& work, std::string_view name) {
    for (int at = work.find1(name); at; at = work.find1(name)) work.replace1(at, int(name.size()), "");
}

// $IFMEMBER- followed by digits and one closing character. The digits and the closer go;
// the name becomes YES for a member of conference n, "NO " otherwise (also for a
// conference above the highest one, which nobody can be a member of).
void if_member_action(work_buffer& work, std::string_view name, int at) {
    int digits_at = at + int(name.size());
    int end = digits_at;
    int32_t number = 0;
    while (work.own_byte(end) && work.at1(end) >= '0' && work.at1(end) <= '9') {
        if (number < 100000) number = number * 10 + (work.at1(end) - '0');
        end++;
    }
    if (work.own_byte(end)) end++;  // the closing character
    work.replace1(digits_at, end - digits_at, "", false);
    bool member = false;
    int member_offset = member_table_base + member_entry_size * int(number);
    if (number <= caller.highest_conference && member_offset < conference_table_size)
        member = (caller.conference_table[member_offset] & member_bit) != 0;
    work.replace1(at, int(name.size()), member ? "YES" : "NO ");
}

// Every @X code in turn: the four characters from "@X", each occurrence (at most 10 per
// round) replaced by its sequence, invalid codes by nothing. A code cut short by the end of
// the buffer or by a value's bytes is that one occurrence of its own bytes, which vanishes.
void color_code_action(work_buffer& work) {
    for (int at = work.find1("@X"); at; at = work.find1("@X")) {
        int length = 2;
        while (length < 4 && work.own_byte(at + length)) length++;
        cstr<4> code(work.text.substr1(at, length));
        if (length < 4) work.replace1(at, length, "");
        else replace_all(work, code, x_color_code(code));
    }
}

// Performs the action of a macro found in the buffer; false when it left the buffer as it
// was and had no effect (a source that was never read).
bool perform(const macro_entry& macro, work_buffer& work, int at) {
    macro_text value;
    switch (macro.kind) {
        case macro_kind::value:
            if (!macro.value(value)) return false;
            replace_all(work, macro.name, value);
            return true;
        case macro_kind::sequence:
            macro.value(value);
            if (macro.effect) macro.effect();
            replace_all(work, macro.name, value);
            remove_all(work, macro.name);
            return true;
        case macro_kind::effect:
            macro.effect();
            remove_all(work, macro.name);
            return true;
        case macro_kind::if_member:
            if_member_action(work, macro.name, at);
            return true;
        case macro_kind::color_codes:
            color_code_action(work);
            return true;
    }
    return false;
}

// While the debug log is open and the caller has a language extension, a text that begins
// with { is left as it is.
constexpr char language_text_mark = '{';
}  // namespace

void reset_macros() {
    reset_message_params();
    std::memset(message_header, 0, sizeof message_header);
}

void expand_macros(cstr<255>& text, macro_values values) {
    if (!text.find_char1('$') && !text.find_char1('@')) return;
    if (caller.debug_log_open && caller.pcboard_sys[sys_language] != ' ' &&
        text.first() == uint8_t(language_text_mark))
        return;

    work_buffer work;
    work.text = text;
    int restarts = 0;
    for (int number = first_pass_start; number <= macro_count; number++) {
        const macro_entry& macro = macro_table[number - 1];
        int at = work.find1(macro.name);
        if (!at) continue;
        bool acted = perform(macro, work, at);
        if (acted && number > first_pass_start && restarts < restart_limit) {
            restarts++;
            number = first_pass_start - 1;
        }
    }
    for (int number = 1; number < first_pass_start; number++) {
        const macro_entry& macro = macro_table[number - 1];
        if (work.find1(macro.name)) perform(macro, work, 0);
    }
    if (values == macro_values::inert) {
        std::string plain = inert_plain(work.text.view());
        for (int i = 1; i <= work.text.size(); i++)
            if (work.from_value[i - 1]) work.text.set_at1(i, plain[size_t(i - 1)]);
    }
    text = work.text;
}
