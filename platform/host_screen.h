// Drawing the screen record on the sysop's terminal through ncursesw: the 16 PC colours as
// curses pairs, code page 437 glyphs as wide characters, only the cells that changed; and the
// last drawn record as plain text for the terminal's normal screen.
#pragma once
#include <string_view>

#include "platform/host_console.h"

// Sets up the colour pairs once curses has the terminal; the next draw sends every cell.
void host_screen_start();
// The next draw sends every cell (a new or resized terminal, or one given back by a shell).
void host_screen_redraw_all();
// Keeps the record as drawn without a terminal to draw on (the terminal is not chosen yet).
void host_screen_remember(const host_cell* cells, int rows, int cursor_x, int cursor_y, bool cursor_visible);
// Draws the record on the curses screen: cells rows x 80, cursor 1-based. A terminal with
// fewer rows shows the lower part, so that the status rows stay on its last two lines.
void host_screen_draw(const host_cell* cells, int rows, int cursor_x, int cursor_y, bool cursor_visible);
// Writes the rows above the cursor as last drawn, as UTF-8 text lines, to fd.
void host_screen_write_rows_to_cursor(int fd);
// Writes text to fd with glyphs 128-255 as UTF-8 (controls stay controls).
void host_screen_write_text(int fd, std::string_view text);
// Nothing drawn yet.
void reset_host_screen();
