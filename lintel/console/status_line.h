// The sysop's two status rows at the bottom of the local screen: their four layouts, when
// they are drawn, and the activity code shown in them.
#pragma once
#include <cstdint>

// Layouts of the status rows.
enum : uint8_t {
    status_normal = 0,
    status_help = 1,
    status_conferences = 2,
    status_caller_details = 3,
};

// The layout last drawn (pages of the conference layout follow from it).
extern uint8_t status_mode;
// First conference shown by the conference layout, a multiple of 70.
extern int16_t conference_page_start;
// Shown at column 66 of the normal layout: 0 normally, 7 while in chat.
extern uint8_t activity_code;

// At start-up: the window becomes the caller's rows and layout 0 is drawn.
void open_status_line();
// Draws the two status rows in layout 0 to 3.
void show_status_line(uint8_t layout);
// At close-down: full-screen window, status rows cleared, cursor at column 1 of row text_rows.
void close_status_line();

// True at the seconds of a minute when a waiting get_key redraws layout 0 (2, 30, 55, 58).
bool status_redraw_second(int second);

void reset_status_line();
