// The status rows compared character by character for each layout, and opening and closing
// the status area.
#include <gtest/gtest.h>

#include "lintel/console/tests/console_test_setup.h"
#include "lintel/terminal/screen_record.h"

using namespace console_test;

namespace {

// A remote caller with statistics, seen at 14:07.
void remote_caller() {
    start_console_call(test_day_at(14, 7));
    caller.baud_text = "19200";
    put_chars(caller.pcboard_sys, sys_error_corrected, 2, "-1");
    put_chars(caller.pcboard_sys, sys_page_bell, 2, "-1");
    caller.user_name = "JOHN DOE";
    put_chars(caller.user_record, user_city, 24, "SPRINGFIELD, IL");
    put_chars(caller.user_record, user_last_date_on, 6, "261221");
    put_u16(caller.user_record, user_times_on, 42);
    put_u16(caller.user_record, user_uploads, 3);
    put_u16(caller.user_record, user_downloads, 7);
    caller.security_level = 20;
    caller.conference = 0;
}

const std::string clock_part = "RZ 1.9 10:00 14:07 ";  // columns 61 to 79

TEST(StatusLine, NormalLayoutForRemoteCaller) {
    remote_caller();
    local_write("hello");
    show_status_line(status_normal);
    EXPECT_EQ(row(24), padded(" (19200E) JOHN DOE - SPRINGFIELD, IL", 60) + clock_part + " ");
    EXPECT_EQ(row(25), padded(" (12-21-26)  #On=42  Sec0=20  Up=3/0k  Dn=7/0k  (B)", 65) + "0 (Home)=Help  ");
    // The program name of 6 characters at 61 to 66, the clock at 74 to 78.
    EXPECT_EQ(row(24).substr(60, 6), "RZ 1.9");
    EXPECT_EQ(row(24).substr(73, 5), "14:07");
    EXPECT_EQ(local_cell(72, 24).attribute, 112);
    EXPECT_EQ(local_cell(73, 24).attribute, 240);  // the sysop flag blinks
    EXPECT_EQ(local_cell(74, 24).attribute, 112);
    // The caller's window, cursor and colour are as they were.
    EXPECT_EQ(current_screen().window_bottom, 23);
    EXPECT_EQ(local_where_x(), 6);
    EXPECT_EQ(local_where_y(), 1);
    EXPECT_EQ(text_attribute(), 7);
    EXPECT_EQ(status_mode, status_normal);
}

TEST(StatusLine, NormalLayoutForLocalCallerWithoutSecurity) {
    start_console_call(test_day_at(14, 7));
    caller.local_login = true;
    caller.baud_text = "Local";
    caller.user_name = "SYSOP";
    caller.security_level = 0;
    put_chars(caller.pcboard_sys, sys_printer_switch, 2, "-1");
    put_chars(caller.pcboard_sys, sys_page_bell, 2, "-1");
    put_chars(caller.pcboard_sys, sys_caller_alarm, 2, "-1");
    caller.pcboard_sys[sys_sysop_flag] = 'X';
    caller.printer_echo = true;
    caller.debug_log_open = true;
    activity_code = '7';
    show_status_line(status_normal);
    EXPECT_EQ(row(24), padded(" (Local) SYSOP - ", 60) + "RZ 1.9 10:00X14:07  ");
    EXPECT_EQ(row(25), padded("  (PBA)PF", 65) + "7 (Home)=Help  ");
}

TEST(StatusLine, NetworkNodePrefixInWhiteOnBlack) {
    remote_caller();
    caller.system_settings.network = true;
    savestr(caller.system_settings.node_name, "3");
    show_status_line(status_normal);
    EXPECT_EQ(row(24), padded("3 (19200E) JOHN DOE - SPRINGFIELD, IL", 60) + clock_part + " ");
    EXPECT_EQ(local_cell(1, 24).attribute, 7);
    EXPECT_EQ(local_cell(2, 24).attribute, 7);
    EXPECT_EQ(local_cell(3, 24).attribute, 112);
}

TEST(StatusLine, LongProgramNameAndFieldsOverwriteBack) {
    remote_caller();
    caller.user_name = "A VERY LONG NAME OF THIRTY CH.";
    caller.program_name = "TWENTY CHARACTERS 20";
    show_status_line(status_normal);
    // The program name goes back over the city to column 47.
    EXPECT_EQ(row(24), padded(" (19200E) A VERY LONG NAME OF THIRTY CH. - SPR", 46) +
                           "TWENTY CHARACTERS 20 10:00 14:07  ");
}

TEST(StatusLine, HelpLayout) {
    remote_caller();
    show_status_line(status_help);
    EXPECT_EQ(row(24), padded("  Alt-  N=Next  X=Exit  F=File-Out  I=File-In  P=Prt-On   \x18\x19=+/-5min  v3.4", 80));
    EXPECT_EQ(row(25), "  F2=Lkout F3=Print F4=Page F5=DOS           F7=Alarm F8=Dump F9=Disp F10=Chat  ");
    EXPECT_EQ(status_mode, status_help);
}

TEST(StatusLine, CallerDetailsLayoutMasksThePassword) {
    remote_caller();
    put_chars(caller.user_record, user_data_phone, 13, "555-123-4567");
    put_chars(caller.user_record, user_home_phone, 13, "555-765-4321");
    put_chars(caller.user_record, user_expiration_date, 6, "271231");
    put_chars(caller.user_record, user_password, 12, "SEC RET");
    put_chars(caller.user_record, user_comment_1, 30, "first comment");
    put_chars(caller.user_record, user_comment_2, 30, "second");
    show_status_line(status_caller_details);
    EXPECT_EQ(row(24), padded("  555-123-4567  /  555-765-4321   E/D: 271231  P/W: *** ***", 80));
    EXPECT_EQ(row(25), padded("  C1: " + padded("first comment", 30) + "   C2: second", 80));
}

std::string ruler_row() { return row(24); }

TEST(StatusLine, ConferenceRulerPagesBySeventy) {
    remote_caller();
    caller.highest_conference = 150;
    const std::string first = " " + std::string(6, ' ') +
                              "M.........1.........2.........3.........4.........5.........6.........";
    const std::string second = " " + std::string(6, ' ') +
                               "7.........8.........9........10........11........12........13.........";
    const std::string third = " " + std::string(5, ' ') + "14........15" + std::string(59, ' ');
    const std::string areas = padded(" Areas: ", 80);
    const std::string expected[] = {first, second, third, first};
    for (int press = 0; press < 4; press++) {
        show_status_line(status_conferences);
        EXPECT_EQ(ruler_row(), padded(expected[press], 80)) << "press " << press + 1;
        EXPECT_EQ(row(25), areas) << "press " << press + 1;
    }
    // Another layout in between starts the paging again.
    show_status_line(status_conferences);
    show_status_line(status_normal);
    show_status_line(status_conferences);
    EXPECT_EQ(conference_page_start, 0);
}

TEST(StatusLine, ConferenceRulerWithOnlyTheMainConference) {
    remote_caller();
    caller.highest_conference = 0;
    for (int press = 0; press < 2; press++) {
        show_status_line(status_conferences);
        EXPECT_EQ(ruler_row(), padded("       M", 80)) << press;
    }
}

TEST(StatusLine, DisplayOffBlanksTheScreenAndHidesTheCursor) {
    remote_caller();
    local_write("caller text");
    put_chars(caller.pcboard_sys, sys_display_switch, 2, " 0");
    show_status_line(status_normal);
    for (int r = 1; r <= 25; r++) EXPECT_EQ(row(r), std::string(80, ' ')) << r;
    EXPECT_EQ(local_cell(1, 1).attribute, 7);
    EXPECT_TRUE(current_screen().cursor_hidden);
    EXPECT_EQ(local_where_x(), 1);
    EXPECT_EQ(local_where_y(), 1);
    show_status_line(status_normal);
    EXPECT_TRUE(current_screen().cursor_hidden);

    put_chars(caller.pcboard_sys, sys_display_switch, 2, "-1");
    show_status_line(status_normal);
    EXPECT_EQ(row(24).substr(0, 10), " (19200E) ");
    EXPECT_EQ(row(1), std::string(80, ' '));  // what was not shown is not repainted
}

TEST(StatusLine, OpenMovesOutputAboveAndCloseClearsTheRows) {
    remote_caller();
    full_window();
    local_goto(1, 25);
    local_write("last line");
    open_status_line();
    EXPECT_EQ(row(23), padded("last line", 80));
    EXPECT_EQ(current_screen().window_bottom, 23);
    EXPECT_EQ(local_where_x(), 1);
    EXPECT_EQ(local_where_y(), 23);
    EXPECT_EQ(row(24).substr(0, 10), " (19200E) ");

    close_status_line();
    EXPECT_EQ(row(24), std::string(80, ' '));
    EXPECT_EQ(row(25), std::string(80, ' '));
    EXPECT_EQ(current_screen().window_bottom, 25);
    EXPECT_EQ(local_where_y(), 23);
}

int attached = -1;
void record_attach(bool caller_on_stdio) { attached = caller_on_stdio; }

TEST(StatusLine, OpeningSettlesTheHostTerminalByTheCallersEndpoint) {
    struct endpoint_case {
        bool local;
        int port;
        const char* endpoint;
        int on_stdio;
    } cases[] = {
        {false, 1, nullptr, 1}, {false, 2, "stdio", 1}, {false, 1, "/dev/ttyS0", 0},
        {true, 1, nullptr, 0},  {false, 0, nullptr, 0},
    };
    for (const endpoint_case& c : cases) {
        remote_caller();
        caller.local_login = c.local;
        caller.com_port = int16_t(c.port);
        host_env_override(c.port == 2 ? "LINTEL_COM2" : "LINTEL_COM1", c.endpoint);
        host_console.attach = record_attach;
        attached = -1;
        open_status_line();
        EXPECT_EQ(attached, c.on_stdio) << c.local << " " << c.port << " " << (c.endpoint ? c.endpoint : "unset");
    }
}

TEST(StatusLine, FiftyRowScreenUsesTheLastTwoRows) {
    remote_caller();
    local_console_use_rows(50);
    caller_window(text_rows);
    show_status_line(status_help);
    EXPECT_EQ(row(49).substr(0, 6), "  Alt-");
    EXPECT_EQ(row(50).substr(0, 10), "  F2=Lkout");
    EXPECT_EQ(current_screen().window_bottom, 48);
}

}  // namespace
