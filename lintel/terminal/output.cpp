// put_raw and the output operations built on it (lines, and a display's whole lines put
// together); the kit's output globals and com_purge.
// Colour sequences live in colors.cpp, macro expansion in macros.cpp.
#include "lintel/terminal/output.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "lintel/serial/com_driver.h"
#include "lintel/support/byte_scan.h"
#include "lintel/support/caller_record.h"
#include "lintel/support/number_text.h"
#include "lintel/support/pcboard_layout.h"
#include "lintel/support/short_copy.h"
#include "lintel/terminal/caller_log.h"
#include "lintel/terminal/debug_log.h"
#include "lintel/terminal/line_input.h"
#include "lintel/terminal/local_console.h"
#include "lintel/terminal/macros.h"
#include "lintel/terminal/terminal_hooks.h"
#include "lintel/terminal/time_limits.h"
#include "platform/host_clock.h"

int16_t line_counter = 0;
cstr<255> last_line;
cstr<128> type_ahead;
cstr<30> last_color;
bool log_off_display = false;

namespace {
constexpr char bel = 7;
constexpr char cr = 13;
constexpr char lf = 10;
constexpr uint8_t extended_key = 0;
constexpr int printer_echo_limit = 128;  // the printer gets at most this much of one text
// Line ends look for a lost carrier at most this often: a look costs system calls, and a
// long display would otherwise make them at every line. Even the clock is read only at
// every 16th line end, or where the line is backed up and the line end waits anyway, and
// then the coarse clock: a timer tick's lateness does not matter to a 20 ms interval.
constexpr int64_t carrier_check_interval_ms = 20;
constexpr int line_ends_per_clock_look = 16;
int64_t last_carrier_check_ms = 0;
int line_ends_unchecked = 0;
bool carrier_checked = false;  // no look since reset_output
// Set by put_newline while its CR goes out: in the BIOS method the CR waits for the LF.
bool line_end_starts = false;

// One local key per call: extended keys go to the sysop's key handler, Ctrl-K purges,
// the carrier-lost code is dropped, anything else waits in type_ahead (dropped when full).
void take_local_key() {
    if (!local_key_pressed()) return;
    uint8_t key = local_read_key();
    if (key == extended_key) {
        terminal_hooks.sysop_key();
    } else if (key == abort_output_char) {
        com_purge();
    } else if (key != carrier_lost_code) {
        type_ahead.append_char(char(key));
    }
}

// The highest value line counting reaches in the range that holds counter. Counting never
// carries the counter into the next range: a long display would otherwise turn into a
// stopped one, and a stopped or aborted one into a pending abort ("^K").
int16_t counting_ceiling(int16_t counter) {
    if (counter < line_counter_stopped) return line_counter_stopped - 1;
    if (counter < line_counter_aborted) return line_counter_aborted - 1;
    if (counter <= line_counter_reprompt) return line_counter_reprompt;
    if (counter <= line_counter_abort_pending) return line_counter_abort_pending;
    return INT16_MAX;
}

}  // namespace

void reset_output() {
    line_counter = 0;
    last_line.clear();
    type_ahead.clear();
    last_color.clear();
    log_off_display = false;
    carrier_checked = false;
    line_ends_unchecked = 0;
    line_end_starts = false;
    last_carrier_check_ms = 0;
    reset_colors();
}

void output_init() {
    reset_colors();
    caller.debug_log_open = false;
    com_driver.receive = com_queue{};
    com_driver.transmit = com_queue{};
}

namespace {

// Where the text goes once the abort line and the local keys are dealt with: the caller,
// the debug log, the printer, last_line and the local screen.
void send_text(std::string_view text, bool line_end_start) {
    if (text.empty()) return;
    if (!caller.local_login) {
        if (line_end_start) com_send_line_end_start(text);
        else com_send(text);
    }
    if (caller.debug_log_open) debug_log_write(text);
    if (caller.printer_echo) print_text(text.substr(0, printer_echo_limit));

    // With the caller alarm off the local side does not sound a leading bell; the caller,
    // the debug log and the printer have it already.
    if (text.front() == bel && caller.pcboard_sys[sys_caller_alarm] == ' ') text.remove_prefix(1);
    if (text.empty()) return;

    if (text.front() == cr) {
        last_line.clear();
    } else {
        last_line.append(text);
    }
    if (caller.pcboard_sys[sys_display_switch] == '-') local_write(text);
}

// Whether texts may go out joined, as one: nothing would come between them (no abort line,
// no local key) and nothing takes them one by one (the debug log, the printer). The key is
// looked at last, as it is taken when pressed.
bool texts_may_join() {
    return !output_abort_pending() && !caller.debug_log_open && !caller.printer_echo &&
           !local_key_pressed();
}

// Sends text that ends with a line end's CR LF as one text, leaving what the texts one by
// one leave: last_line holds the LF the CR emptied it for. plain_lines > 0: the text is that
// many lines of glyphs, each with its CR LF, none longer than longest.
void send_ending_with_line_end(std::string_view text, int plain_lines = 0, int longest = 0) {
    line_end_starts = false;
    if (!caller.local_login) com_send_lines(text);
    last_line = text.substr(text.size() - 1);
    if (caller.pcboard_sys[sys_display_switch] != '-') return;
    if (plain_lines > 0) local_write_plain_lines(text, plain_lines, longest);
    else local_write(text);
}

// Finds the CRs, LFs and Ctrl-Zs of a text in order, from a mask of each block of 16 bytes
// (blocks counted from the text's start), so that a block is looked at once.
struct line_end_finder {
    const uint8_t* bytes;
    size_t size;   // the bytes there are to load
    size_t limit;  // stops at or past this are not looked for
    size_t block = SIZE_MAX;
    uint32_t stops = 0;
    bool screen_controls = false;  // a BEL, BS or ESC among the blocks loaded
};

inline void load_block(line_end_finder& f, size_t block) {
    f.block = block;
    if (block + 16 <= f.size) {
        f.stops = stops_in_16<cr, lf, 26>(f.bytes + block);
        if (stops_in_16<bel, 8, 27>(f.bytes + block)) f.screen_controls = true;
    } else {
        f.stops = 0;
        for (size_t i = block; i < f.size; i++) {
            uint8_t c = f.bytes[i];
            if (c == cr || c == lf || c == 26) f.stops |= 1u << (i - block);
            if (c == bel || c == 8 || c == 27) f.screen_controls = true;
        }
    }
    if (f.limit - block < 16) f.stops &= (1u << (f.limit - block)) - 1;
}

// Where the first stop at or after from is; the limit when there is none before it.
size_t next_line_end(line_end_finder& f, size_t from) {
    if (from >= f.limit) return f.limit;
    size_t block = from & ~size_t(15);
    if (block != f.block) load_block(f, block);
    uint32_t stops = f.stops >> (from - block) << (from - block);
    while (stops == 0) {
        // Most blocks of a display hold no control code at all: one compare passes each.
        do block += 16;
        while (block + 16 <= f.size && block < f.limit && bytes_below_16<32>(f.bytes + block) == 0);
        if (block >= f.limit) return f.limit;
        load_block(f, block);
        stops = f.stops;
    }
    return block + size_t(std::countr_zero(stops));
}

// Line counting, within the counter's range.
void count_lines(int lines = 1) {
    int16_t ceiling = counting_ceiling(line_counter);
    if (line_counter < ceiling) line_counter = int16_t(std::min(line_counter + lines, int(ceiling)));
}

}  // namespace

// CR and LF as one text where nothing can come between them: one pass through the queue
// and the screen instead of two.
static void put_line_end() {
    if (!texts_may_join()) {
        line_end_starts = true;
        put_raw(std::string_view(&cr, 1));
        put_raw(std::string_view(&lf, 1));
        return;
    }
    send_ending_with_line_end("\r\n");
}

void put_raw(std::string_view text_in) {
    bool line_end_start = line_end_starts;  // for this text only, not for output put below
    line_end_starts = false;
    if (text_in.size() > 255) text_in = text_in.substr(0, 255);
    // Nearly always there is neither an abort line to put nor a local key to take, and the
    // text goes out as passed. Otherwise it is copied first: the abort line and the sysop's
    // keys put output of their own, which may change the text passed in (last_line,
    // command_line).
    if (!output_abort_pending() && !local_key_pressed()) {
        send_text(text_in, line_end_start);
        return;
    }
    cstr<255> text(text_in);
    if (output_abort_pending()) {
        line_counter = line_counter_aborted;
        put_macro_line("^K");
    }
    take_local_key();
    send_text(text, line_end_start);
}

void put_char(char c) { put_raw(std::string_view(&c, 1)); }

void put_bell() { put_char(bel); }

void put_spaces(int count) {
    if (count <= 0) return;
    cstr<255> blanks;
    for (int i = 0; i < count && i < 255; i++) blanks.append_char(' ');
    put_raw(blanks);
}

// Whether the carrier look is due by the clock (the interval has passed, or the clock went back).
static bool carrier_look_due(int64_t now) {
    return now - last_carrier_check_ms >= carrier_check_interval_ms || now < last_carrier_check_ms;
}

// A joined line end counted as put_newline counts it (unchecked: the line ends since the
// clock was looked at); false, with nothing counted, where put_newline would look for the
// carrier. now is the clock once read (-1 before), read here when this line end looks.
static bool count_joined_line_end(int& unchecked, int64_t& now) {
    if (unchecked + 1 < line_ends_per_clock_look) {
        unchecked++;
        return true;
    }
    if (now < 0) now = host_coarse_ms();
    if (carrier_look_due(now)) return false;
    unchecked = 0;
    return true;
}

// What one text carries joined with its CR LF.
constexpr size_t joined_line_most = 253;

void put_newline() {
    bool backed_up = com_driver.transmit.count > com_room_level;
    com_wait_room();
    if (!carrier_checked || backed_up || ++line_ends_unchecked >= line_ends_per_clock_look) {
        line_ends_unchecked = 0;
        int64_t now = host_coarse_ms();
        if (!carrier_checked || carrier_look_due(now)) {
            carrier_checked = true;
            last_carrier_check_ms = now;
            check_carrier();
        }
    }
    put_line_end();
    count_lines();
}

void put_text(std::string_view text) { put_raw(text); }  // put_raw cuts it to 255

// A line and its end as one text when put_text and put_newline would do nothing between
// them: no abort line, no local key, no debug log or printer, no leading bell, no carrier
// look due at this line end and room in the queue for all of it. Everything else, and
// what it leaves, is as the two calls leave it. At a line end where put_newline looks at the
// clock this looks too, and leaves the line to the two calls only when the look is due.
static bool put_line_at_once(std::string_view text) {
    if (text.size() > joined_line_most || !carrier_checked ||
        com_driver.transmit.count + int(text.size()) + 2 > com_room_level ||
        (!text.empty() && text.front() == bel) || !texts_may_join())
        return false;
    int64_t now = -1;
    if (!count_joined_line_end(line_ends_unchecked, now)) return false;
    char joined[joined_line_most + 2];
    copy_short(joined, text.data(), text.size());
    joined[text.size()] = cr;
    joined[text.size() + 1] = lf;
    send_ending_with_line_end(std::string_view(joined, text.size() + 2));
    count_lines();
    return true;
}

void put_line(std::string_view text) {
    if (put_line_at_once(text)) return;
    put_text(text);
    put_newline();
}

size_t put_ended_lines(std::string_view text) {
    if (!carrier_checked || com_driver.transmit.count >= com_room_level || !texts_may_join()) return 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const size_t limit = std::min(text.size(), size_t(com_room_level - com_driver.transmit.count));
    size_t end = 0;
    int lines = 0;
    size_t longest = 0;
    int unchecked = line_ends_unchecked;
    int64_t now = -1;  // the clock, read at the first line end that looks at it
    line_end_finder finder{bytes, text.size(), limit};
    while (end < limit && bytes[end] != bel) {
        size_t stop = next_line_end(finder, end);
        if (stop - end > joined_line_most || stop + 1 >= limit || bytes[stop] != cr || bytes[stop + 1] != lf)
            break;
        if (!count_joined_line_end(unchecked, now)) break;
        longest = std::max(longest, stop - end);
        end = stop + 2;
        lines++;
    }
    if (lines == 0) return 0;
    line_ends_unchecked = unchecked;
    // The screen takes lines of glyphs without looking at them again (the blocks looked at
    // may reach past the last line: a control there only costs that look).
    send_ending_with_line_end(text.substr(0, end), finder.screen_controls ? 0 : lines, int(longest));
    count_lines(lines);
    return end;
}

void put_macro_text(std::string_view text) {
    cstr<255> work(text);
    expand_macros(work);
    put_raw(work);
}

void put_macro_line(std::string_view text) {
    put_macro_text(text);
    put_newline();
}

void erase_prompt_line(int extra) {
    if (caller.printer_echo) print_text(std::string_view(&lf, 1));
    int width = last_line.size();
    if (caller.graphics) {
        put_text("\r\x1b[K");
    } else {
        put_char(cr);
        put_spaces((extra + width) % 256);
        put_char(cr);
    }
    put_default_color();
}

void put_default_color() { put_raw(ansi_color(0)); }

void clear_screen() { put_raw("\x1b[2J"); }

void clear_to_eol() { put_raw("\x1b[K"); }

void goto_xy(int column, int row) {
    cstr<20> sequence("\x1b[");
    sequence.append(word_to_text(uint16_t(row & 0xFF)));
    sequence.append_char(';');
    sequence.append(word_to_text(uint16_t(column & 0xFF)));
    sequence.append_char('f');
    put_raw(sequence);
}

void com_purge() {
    com_reset_queues();
    line_counter = line_counter_purged;
    type_ahead.clear();
    command_line.clear();
}
