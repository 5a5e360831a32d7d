// The local console's screen record: the cells the host terminal shows and tests read, and
// the window, cursor and colour state (80 columns, text_rows + 2 rows). The platform draws it.
#pragma once
#include <cstdint>

#include "platform/host_console.h"

constexpr int local_columns = host_console_columns;
constexpr int local_max_rows = host_console_max_rows;  // a 50-row screen at most

// Which storage row of the cells holds each screen row. A line feed at the bottom of a
// full-width window turns the window's part of the map instead of moving its cells.
struct screen_row_map {
    uint8_t storage[local_max_rows];
    constexpr screen_row_map() : storage{} {
        for (int row = 0; row < local_max_rows; row++) storage[row] = uint8_t(row);
    }
};

// The screen record: the truth that the host terminal shows and tests read.
struct screen_record {
    host_cell cells[local_max_rows][local_columns];  // storage rows, reached through row_map
    screen_row_map row_map;
    int rows = 25;                     // text_rows + 2
    // Text window, absolute 1-based screen coordinates.
    int window_left = 1, window_top = 1, window_right = 80, window_bottom = 25;
    // Cursor, absolute 1-based screen coordinates.
    int cursor_x = 1, cursor_y = 1;
    bool cursor_hidden = false;        // hide_cursor put it below the last row
    uint8_t attribute = 7;             // current attribute
    uint16_t remembered_attribute = 7; // @X00 remembers, @XFF restores
    bool resync = false;               // local-resynchronisation flag (cursor moved by ANSI)
    int saved_x = 1, saved_y = 1;      // ESC [s / ESC [u, window-relative
    uint8_t ansi_foreground = 7, ansi_background = 0;
    bool monochrome = false;           // video mode 7: no foreground on a coloured background
    int bells = 0;                     // BEL characters sounded (tests read it)
};
// The record with all output so far in it (plain output may be deferred until the record
// is read: this puts it in first).
screen_record& current_screen();

// The cells of a screen row (1-based, absolute), 80 of them.
inline host_cell* screen_row_cells(screen_record& s, int row) {
    return s.cells[s.row_map.storage[row - 1]];
}

// Test helper: a cell of the record (1-based, absolute).
host_cell local_cell(int column, int row);
