// Display files and help topics: choosing the variant of a name, reading in blocks, line
// handling with @X codes, macros and directives, and the interactive help browser.
#include "lintel/terminal/display_file.h"

#include "lintel/support/caller_record.h"
#include "lintel/support/char_codes.h"
#include "lintel/support/dos_file.h"
#include "lintel/support/dos_memory.h"
#include "lintel/support/heap_text.h"
#include "lintel/support/number_text.h"
#include "lintel/support/pcboard_files.h"
#include "lintel/support/text_edit.h"
#include "lintel/terminal/caller_log.h"
#include "lintel/terminal/colors.h"
#include "lintel/terminal/file_security.h"
#include "lintel/terminal/line_input.h"
#include "lintel/terminal/macros.h"
#include "lintel/terminal/more_prompt.h"
#include "lintel/terminal/output.h"
#include "lintel/terminal/terminal_hooks.h"

namespace {

// Blocks of at most this many bytes, and at most a quarter of the largest free block, so
// that large displays work with little memory left.
constexpr int32_t display_block_size = 16384;
// A line longer than this is shown in pieces without line ends between them.
constexpr int max_piece_length = 200;
constexpr int help_topic_length = 40;
constexpr int security_text_length = 3;

constexpr std::string_view no_macros_directive = "$NOMACS$";
constexpr std::string_view help_file_directive = "$HELPFILE$";
constexpr std::string_view topic_missing = "Sorry, help topic not available.";
constexpr std::string_view no_buffer_message = "Can't allocate DISPLAY_FILE buffer!";
constexpr std::string_view rejected_request = "Rejected DISP request: ";

// The caller's security level as at least three digits ("010" for level 10); the first three.
cstr<3> security_text() {
    cstr<8> digits = int_to_text(caller.security_level);
    cstr<8> padded;
    for (int i = digits.size(); i < security_text_length; i++) padded.append("0");
    padded.append(digits);
    return cstr<3>(padded.view());
}

// A name split as DOS does: directory (with its last separator), base name, extension
// (from its last dot).
struct split_name {
    cstr<64> directory, base, extension;
};
split_name split_dos_name(std::string_view name) {
    split_name out;
    size_t dir_end = name.find_last_of("\\/:");
    size_t base_start = dir_end == std::string_view::npos ? 0 : dir_end + 1;
    out.directory = name.substr(0, base_start);
    std::string_view rest = name.substr(base_start);
    size_t dot = rest.find_last_of('.');
    if (dot == std::string_view::npos) dot = rest.size();
    out.base = rest.substr(0, dot);
    out.extension = rest.substr(dot);
    return out;
}

bool try_candidate(const split_name& parts, std::string_view base, cstr<50>& chosen) {
    cstr<64> candidate = parts.directory;
    candidate.append(base);
    candidate.append(parts.extension);
    if (!dos_exists(candidate)) return false;
    chosen = candidate;
    return true;
}

// The first existing variant: per suffix ("G" + language and "G" with graphics, then
// language, then none) the security variant and then the plain name.
bool choose_file(std::string_view name, cstr<50>& chosen) {
    cstr<8> suffixes[4];
    int count = 0;
    if (caller.graphics) {
        suffixes[count] = "G";
        suffixes[count++].append(caller.language);
        suffixes[count++] = "G";
    }
    suffixes[count++] = caller.language;
    suffixes[count++] = "";
    cstr<3> level = security_text();
    for (int i = 0; i < count; i++) {
        cstr<64> full = name;
        full.append(suffixes[i]);
        split_name parts = split_dos_name(full);
        int longer_than = suffixes[i].view().starts_with('G') ? 4 : 3;
        if (parts.base.size() > longer_than && parts.base.at1(3) > '9') {
            cstr<64> variant = parts.base;
            variant.erase1(1, security_text_length);
            variant.insert1(1, level);
            if (try_candidate(parts, variant, chosen)) return true;
        }
        if (try_candidate(parts, parts.base, chosen)) return true;
    }
    return false;
}

struct display_state {
    display_mode mode;
    int16_t handle = -1;
    uint8_t* buffer = nullptr;
    int32_t buffer_size = 0;
    int32_t count = 0;     // bytes in the buffer
    int32_t position = 0;  // next byte to take
    cstr<255> line;
    bool macros_on = true;
    bool showing = true;
    bool reading = true;
    bool continues_line = false;  // the line so far went out as 201-character pieces
    int restarts = 0;  // times the file was started again from its first byte
    cstr<help_topic_length> help_topic;
};

void start_again(display_state& d) {
    dos_seek(d.handle, 0, dos_from_start);
    d.count = 0;
    d.position = 0;
    d.continues_line = false;
    d.restarts++;
}

uint8_t next_byte(display_state& d) {
    if (d.position >= d.count) {
        d.buffer[0] = ctrl_z;  // a read of nothing gives the end mark
        int32_t got = dos_read(d.handle, d.buffer, uint16_t(d.buffer_size));
        d.count = got > 0 ? got : 1;
        d.position = 0;
    }
    return d.buffer[d.position++];
}

// A "~" line while showing: ask for a topic (or subtopic) and search for it.
void topic_prompt(display_state& d) {
    if (d.help_topic.empty()) {
        ask_optional("Topic:");
    } else {
        cstr<80> prompt = "[";
        prompt.append(d.help_topic);
        prompt.append("] Subtopic:");
        ask_optional(prompt);
    }
    // No topic, or the call ended at the prompt: the display ends.
    if (command_line.empty() || caller.end_of_call) {
        d.reading = false;
        return;
    }
    upper_case(command_line);
    if (!d.help_topic.empty()) d.help_topic.append(" ");
    d.help_topic.append(command_line);
    command_line.clear();
    d.showing = false;
    start_again(d);
}

void apply_help_rules(display_state& d) {
    const cstr<255>& line = d.line;
    if (line.first() == ':') {
        if (d.showing) return;
        std::string_view header = line.view().substr(1);  // after the ':'
        if (header.substr(0, size_t(d.help_topic.size())) == d.help_topic.view()) {
            d.showing = true;
            d.help_topic = header;
        }
    } else if (line.first() == '~' && line.at1(2) == '~') {
        if (!d.showing) return;
        pause_for_enter();
        // A call that ended at the pause must not go round the file again.
        if (caller.end_of_call) {
            d.reading = false;
            return;
        }
        d.help_topic.clear();
        start_again(d);
    } else if (line.first() == '~') {
        if (d.showing) topic_prompt(d);
    } else if (d.showing) {
        put_raw(line);
    }
}

// A ";" that starts a line of a log-off file is shown as a blank; inside a long line it stays.
void blank_leading_semicolon(display_state& d) {
    if (!d.continues_line && d.line.first() == ';') d.line.set_at1(1, ' ');
}

// Sends the assembled line (no line end) and empties it.
void flush_line(display_state& d) {
    if (d.mode == display_mode::macro_lines) {
        blank_leading_semicolon(d);
        put_macro_text(d.line);
        d.line.clear();
        return;
    }
    if (d.macros_on) expand_macros(d.line);
    if (d.line == no_macros_directive) d.macros_on = !d.macros_on;
    else if (d.line == help_file_directive) d.mode = display_mode::help;
    else if (d.mode == display_mode::help) apply_help_rules(d);
    else put_raw(d.line);
    d.line.clear();
}

void complete_line(display_state& d) {
    if (more_check()) {
        d.reading = false;
        d.line.clear();
    }
    if (d.mode == display_mode::macro_lines) {
        blank_leading_semicolon(d);
        put_macro_line(d.line);
        d.line.clear();
    } else {
        flush_line(d);
        if (d.showing) put_newline();
    }
    d.continues_line = false;
}

void append_byte(display_state& d, uint8_t c) {
    d.line.append_char(char(c));
    int n = d.line.size();
    // Colour codes become sequences as soon as they are complete, before macros see them.
    if (n >= 4 && d.line.at1(n - 3) == '@' && d.line.at1(n - 2) == 'X') {
        cstr<4> code = d.line.substr1(n - 3, 4);
        d.line.cut(n - 4);
        d.line.append(x_color_code(code));
    }
    if (d.line.size() > max_piece_length) {
        if (more_check()) {
            d.reading = false;
            d.line.clear();
        } else {
            flush_line(d);
            d.continues_line = true;
        }
    }
}

void show_file(display_state& d) {
    while (d.reading) {
        last_color.clear();
        uint8_t c = next_byte(d);
        if (c == '\n') {
            complete_line(d);
        } else if (c == ctrl_z) {
            // A last line that sends the help back to the start goes on from there.
            int restarts = d.restarts;
            flush_line(d);
            if (d.restarts == restarts) d.reading = false;
        } else if (c != '\r') {  // CR is dropped: LF alone ends a line
            append_byte(d, c);
        }
        if (!d.showing && !d.reading) {
            put_line(topic_missing);
            start_again(d);
            d.help_topic.clear();
            d.showing = true;
            d.reading = true;
        }
    }
    flush_line(d);
}

}  // namespace

void display_file(std::string_view file_name, display_mode mode) {
    if (more_check() || file_name.empty()) return;
    cstr<50> chosen;
    if (!choose_file(cstr<50>(file_name), chosen)) return;
    display_state d;
    d.mode = mode;
    d.handle = dos_open(chosen, dos_mode_read);
    if (d.handle < 0) return;
    put_default_color();

    int32_t quarter = dos_max_avail() / 4;
    d.buffer_size = quarter < display_block_size ? quarter : display_block_size;
    if (d.buffer_size < 1) {
        dos_close(d.handle);
        log_message(no_buffer_message, true);
        return;
    }
    dos_getmem(d.buffer, uint32_t(d.buffer_size));

    if (mode == display_mode::help && !command_line.empty()) {
        d.showing = false;
        d.help_topic = command_line;
    }
    show_file(d);

    dos_close(d.handle);
    dos_freemem(d.buffer);
    terminal_hooks.show_status_line();
    if (output_aborted()) line_counter = line_counter_page_top;
}

void display_help(std::string_view file_name) { display_file(file_name, display_mode::help); }

void display_request(std::string_view file_name) {
    cstr<50> name = file_name;
    if (dos_exists(name) &&
        check_file_access(name, heap_view(caller.system_settings.file_security_path))) {
        display_file(name, display_mode::normal);
        return;
    }
    cstr<255> message = rejected_request;
    message.append(name);
    log_message(message, true);
}
