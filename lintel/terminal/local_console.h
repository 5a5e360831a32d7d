// The local console: what the ANSI parser's sequences and the plain screen writer do to the
// screen record (screen_record.h), the text window, cursor and colour operations, and the
// local keyboard. Drawing the record on the host is the platform's.
#pragma once
#include <cstdint>
#include <string_view>

#include "lintel/support/counted_string.h"

// Screen text goes straight into the screen record when set, "through the BIOS" when clear
// (PCB with /BIO in it, or OVCRT set); on this platform both reach the same record.
extern bool direct_video;
// Last row of the caller's part of the screen: screen rows minus 2 (23 to 48).
extern uint8_t text_rows;

// The program's standard text output as a file-like device: every piece written passes
// through the ANSI parser; its sequences and its plain text change the screen record.
struct local_screen_device {
    void (*write)(std::string_view text);
    void (*flush)();
};
extern local_screen_device local_screen;

// Writes through local_screen (put_raw and the kit's direct messages use this).
void local_write(std::string_view text);
// local_write of text that the caller has looked at: `lines` lines, each of glyphs (no BEL,
// BS or escape) and its CR LF, none longer than `longest` glyphs.
void local_write_plain_lines(std::string_view text, int lines, int longest);
// The plain screen writer alone (no escape sequences interpreted).
void local_plain_write(std::string_view text);

// Program-start set-up (environment PCB/OVCRT, rows of the host terminal, full window).
void console_init();
// Fresh record: 25 rows, blank screen in attribute 7, full window, mode none; no host terminal.
void reset_local_console();
// Sets up the screen model for a screen of the given rows (25 to 50) without a host (tests).
void local_console_use_rows(int screen_rows);

// Keyboard: extended keys come as two reads, 0 then the scan code.
bool local_key_pressed();
uint8_t local_read_key();  // waits when nothing is queued

// Window, cursor and colours (window-relative 1-based positions).
void local_window(int left, int top, int right, int bottom);
void full_window();
void caller_window(int bottom_row);
void local_goto(int column, int row);
int local_where_x();
int local_where_y();
void local_clear();
void local_clear_eol();
void normal_colors();
void reverse_colors();
void blink_colors();
void remember_attribute();
void restore_attribute();
void set_text_attribute(uint8_t attribute);
uint8_t text_attribute();
void hide_cursor();

// Local-resynchronisation flag: read and clear (the More prompt uses it).
bool take_local_resync();

// Draws the record on the host terminal now. Output draws at most every 40 ms
// (local_console_show_due); local_console_show draws what that left undrawn, and is called
// before the door blocks (a wait for a key, for the line, a pause).
void local_console_draw();
void local_console_show();
void local_console_show_due();
// Hands the host terminal to a shell and takes it back (the whole screen is drawn again).
void local_console_suspend();
void local_console_resume();

// Test helper: the text of a screen row (1-based, absolute, 80 characters).
cstr<80> local_row_text(int row);
