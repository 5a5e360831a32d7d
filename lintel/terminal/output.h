// The one output routine put_raw and the operations layered on it: lines, blanks, cursor and
// clear sequences, the Ctrl-K purge, and the kit's output globals (line counter, last line,
// local type-ahead, last colour). Colours are in colors.h, macro expansion in macros.h.
#pragma once
#include <cstdint>
#include <string_view>

#include "lintel/support/counted_string.h"
#include "lintel/terminal/colors.h"

// Lines put since the last page top. Reserved ranges (compared signed):
//   1 page top; 2..999 counting; 1000..1999 stopped at a More prompt; 2000 and above aborted or
//   prompt to show again; above 3000 the line editor shows its prompt first; above 8000 an abort
//   is pending ("^K" on the next put_raw); 9000 set by com_purge; -30000 non-stop.
extern int16_t line_counter;
constexpr int16_t line_counter_page_top = 1;
constexpr int16_t line_counter_stopped = 1000;
constexpr int16_t line_counter_aborted = 2000;
constexpr int16_t line_counter_reprompt = 3000;
constexpr int16_t line_counter_abort_pending = 8000;
constexpr int16_t line_counter_purged = 9000;
constexpr int16_t line_counter_non_stop = -30000;
// The ranges as the kit tests them.
inline bool output_counting() { return line_counter > line_counter_page_top && line_counter < line_counter_stopped; }
// Counting, below 100: a count the local cursor's row may stand in for.
inline bool output_counting_a_screen() { return output_counting() && line_counter < 100; }
// Stopped at a More prompt, aborted, or an abort pending or purged: nothing more goes out.
inline bool output_stopped() { return line_counter >= line_counter_stopped; }
inline bool output_stopped_at_more() { return output_stopped() && line_counter < line_counter_aborted; }
inline bool output_aborted() { return line_counter >= line_counter_aborted; }
inline bool output_prompt_shown_again() { return line_counter > line_counter_reprompt; }
inline bool output_abort_pending() { return line_counter > line_counter_abort_pending; }

extern cstr<255> last_line;   // what was put since the last text that began with CR
extern cstr<128> type_ahead;  // local keys typed while output ran, oldest first
extern cstr<30> last_color;   // the last result of sgr_sequence
// Set while log_off shows the log-off file: a call that ended does not stop that display
// (a caller cut off by a limit is still connected; without carrier its output is dropped).
extern bool log_off_display;

// Texts empty, line_counter 0, log_off_display clear, color_table to its initial texts.
void reset_output();
// Program-start set-up of output: the colour table's initial texts, the debug log marked
// closed, the serial queues zeroed.
void output_init();

void put_raw(std::string_view text);
void put_char(char c);
void put_bell();
void put_spaces(int count);
void put_newline();
void put_text(std::string_view text);
void put_line(std::string_view text);
// Puts the whole lines at the start of text, each ending in CR LF, as one text where put_line
// would put each of them with its end and nothing would come between them (as put_line's
// joined line: no abort line, local key, debug log or printer, no leading bell, room in the
// queue, no carrier look due at a line end). What it leaves is what put_line of each line
// leaves. Returns how many bytes it put; 0 when the first line must go through put_line.
size_t put_ended_lines(std::string_view text);
void put_macro_text(std::string_view text);
void put_macro_line(std::string_view text);
void erase_prompt_line(int extra);
void put_default_color();
void clear_screen();
void clear_to_eol();
void goto_xy(int column, int row);

// The Ctrl-K action: both serial queues emptied, line_counter 9000, type_ahead and
// command_line emptied.
void com_purge();
