// The sysop's status rows: the four layouts drawn on rows text_rows + 1 and + 2 of the local
// screen, the conference paging, and opening and closing the status area.
#include "lintel/console/status_line.h"

#include "lintel/support/byte_fields.h"
#include "lintel/support/caller_record.h"
#include "lintel/support/clock_text.h"
#include "lintel/support/heap_text.h"
#include "lintel/support/number_text.h"
#include "lintel/support/pcboard_files.h"
#include "lintel/support/pcboard_layout.h"
#include "lintel/terminal/local_console.h"
#include "lintel/terminal/screen_record.h"
#include "lintel/terminal/time_limits.h"
#include "platform/host_console.h"
#include "platform/host_line.h"

uint8_t status_mode = status_normal;
int16_t conference_page_start = 0;
uint8_t activity_code = '0';

constexpr int conferences_per_page = 70;
constexpr int last_status_column = 79;  // column 80 is never written: the last row would scroll

void reset_status_line() {
    status_mode = status_normal;
    conference_page_start = 0;
    activity_code = '0';
}

// Writes status text; characters that would reach column 80 are dropped, so that the
// cursor never wraps (on the last screen row a wrap would scroll the whole screen).
static void status_text(std::string_view text) {
    for (char c : text) {
        if (local_where_x() > last_status_column) return;
        local_plain_write(std::string_view(&c, 1));
    }
}

static void status_char(uint8_t c) {
    char ch = char(c);
    status_text(std::string_view(&ch, 1));
}

static void blanks_to_end() {
    while (local_where_x() <= last_status_column) local_plain_write(" ");
}

static void line_end() { local_plain_write("\r\n"); }

// Back over text that ran past the column (later text overwrites), or forward with blanks.
static void go_to_column(int column) {
    if (local_where_x() > column) local_goto(column, local_where_y());
    while (local_where_x() < column) local_plain_write(" ");
}

static bool switch_on(int offset) { return caller.pcboard_sys[offset] == '-'; }

static std::string_view user_field(int offset, int width) { return get_chars(caller.user_record, offset, width); }

static void node_prefix() {
    if (caller.system_settings.network) {
        set_text_attribute(0x07);
        status_text(heap_view(caller.system_settings.node_name));
        status_text(" ");
        reverse_colors();
    } else {
        status_text(" ");
    }
}

static void draw_help() {
    status_text("  Alt-  N=Next  X=Exit  F=File-Out  I=File-In  P=Prt-On   ");
    status_char(24);
    status_char(25);
    status_text("=+/-5min  v");
    status_text("3.4");
    blanks_to_end();
    line_end();
    status_text("  F2=Lkout F3=Print F4=Page F5=DOS           F7=Alarm F8=Dump F9=Disp F10=Chat ");
}

static void draw_caller_details() {
    status_text(" ");
    status_text(user_field(user_data_phone, user_phone_width));
    status_text(" /  ");
    status_text(user_field(user_home_phone, user_phone_width));
    status_text("  E/D: ");
    status_text(user_field(user_expiration_date, yymmdd_width));
    status_text("  P/W: ");
    for (char c : user_field(user_password, user_password_width)) status_text(c == ' ' ? " " : "*");
    blanks_to_end();
    line_end();
    status_text("  C1: ");
    status_text(user_field(user_comment_1, user_comment_width));
    status_text("   C2: ");
    status_text(user_field(user_comment_2, user_comment_width));
    blanks_to_end();
}

static bool is_member(int conference) {
    // Membership flags are not loaded from the BBS; the table stays zero.
    return conference < conference_table_size && (caller.conference_table[conference] & 0x80);
}

static void draw_conferences(bool paging) {
    int highest = caller.highest_conference;
    if (paging && conference_page_start + conferences_per_page < highest)
        conference_page_start = int16_t(conference_page_start + conferences_per_page);
    else
        conference_page_start = 0;
    // Six blanks, then one mark per conference; a hundreds digit lands on the mark before.
    char ruler[6 + conferences_per_page];
    for (int i = 0; i < 6; i++) ruler[i] = ' ';
    for (int i = 0; i < conferences_per_page; i++) {
        int n = conference_page_start + i;
        char mark = '.';
        if (n == 0) mark = 'M';
        else if (n > highest) mark = ' ';
        else if (n % 10 == 0) {
            mark = char('0' + (n / 10) % 10);
            if (n >= 100) ruler[6 + i - 1] = char('0' + (n / 100) % 10);
        }
        ruler[6 + i] = mark;
    }
    status_text(std::string_view(ruler, sizeof ruler));
    blanks_to_end();
    line_end();
    status_text(" Areas: ");
    for (int i = 0; i < conferences_per_page; i++) {
        int n = conference_page_start + i;
        status_char(n <= highest && is_member(n) ? uint8_t('0' + i % 10) : uint8_t(' '));
    }
    blanks_to_end();
}

static void draw_normal() {
    status_text("(");
    if (caller.baud_text.empty() && caller.local_login) status_text("Local");
    else status_text(caller.baud_text);
    if (switch_on(sys_error_corrected)) status_text("E");
    status_text(") ");
    status_text(caller.user_name);
    status_text(" - ");
    status_text(user_field(user_city, user_city_width));
    go_to_column(67 - caller.program_name.size());
    status_text(caller.program_name);
    status_text(" ");
    status_text(get_chars(caller.pcboard_sys, sys_logon_time, hh_mm_width));
    blink_colors();
    status_char(caller.pcboard_sys[sys_sysop_flag]);
    reverse_colors();
    status_text(time_text());
    status_text(" ");
    line_end();

    if (caller.security_level > 0) {
        status_text(" (");
        status_text(yymmdd_to_mmddyy(user_field(user_last_date_on, yymmdd_width)));
        status_text(")  #On=");
        status_text(word_to_text(get_u16(caller.user_record, user_times_on)));
        status_text("  Sec");
        status_text(int_to_text(caller.conference));
        status_text("=");
        status_text(int_to_text(caller.security_level));
        status_text("  Up=");
        status_text(word_to_text(get_u16(caller.user_record, user_uploads)));
        status_text("/");
        status_text(mbf_bytes_k_text(caller.user_record + user_total_uploaded));
        status_text("  Dn=");
        status_text(word_to_text(get_u16(caller.user_record, user_downloads)));
        status_text("/");
        status_text(mbf_bytes_k_text(caller.user_record + user_total_downloaded));
    }
    status_text("  (");
    if (switch_on(sys_printer_switch)) status_text("P");
    if (switch_on(sys_page_bell)) status_text("B");
    if (switch_on(sys_caller_alarm)) status_text("A");
    status_text(")");
    if (caller.printer_echo) status_text("P");
    if (caller.debug_log_open) status_text("F");
    go_to_column(66);
    status_char(activity_code);
    status_text(" (Home)=Help ");
}

void show_status_line(uint8_t layout) {
    uint8_t saved_attribute = text_attribute();
    check_carrier();
    int rows = text_rows;
    int column = local_where_x();
    int row = local_where_y();
    if (row > rows) row = rows;

    full_window();
    local_goto(1, rows + 1);
    reverse_colors();

    if (!switch_on(sys_display_switch)) {
        set_text_attribute(0x07);
        local_clear();
        hide_cursor();
        column = 1;
        row = 1;
    } else if (layout == status_help) {
        draw_help();
    } else {
        node_prefix();
        if (layout == status_caller_details) draw_caller_details();
        else if (layout == status_conferences) draw_conferences(status_mode == status_conferences);
        else draw_normal();
    }

    bool hidden = current_screen().cursor_hidden;
    caller_window(rows);
    local_goto(column, row);
    current_screen().cursor_hidden = hidden;
    status_mode = layout;
    set_text_attribute(saved_attribute);
    local_console_draw();
}

// The caller is on the door's standard input/output when its port's endpoint is stdio.
static bool caller_on_stdio() {
    if (caller.local_login || caller.com_port <= 0) return false;
    return host_line_on_stdio(caller.com_port);
}

void open_status_line() {
    host_console.attach(caller_on_stdio());
    int rows = text_rows;
    if (current_screen().cursor_y > rows) local_write("\r\n\r\n");
    caller_window(rows);
    local_goto(1, rows);
    show_status_line(status_normal);
}

void close_status_line() {
    int rows = text_rows;
    full_window();
    local_goto(1, rows + 2);
    local_clear_eol();
    local_goto(1, rows + 1);
    local_clear_eol();
    local_goto(1, rows);
    local_console_draw();
}

bool status_redraw_second(int second) { return second == 2 || second == 30 || second == 55 || second == 58; }
