// The layout of PCBOARD.SYS and of a USERS record: the offset of every field the kit, the
// game or rzdrop reads or writes, and the width of each text field. Integers and words are
// 16-bit little-endian; a switch is "-1" (on) or " 0" (off).
#pragma once
#include <cstdint>

// Sizes of the exchange images.
constexpr int pcboard_sys_size = 144;        // the part of PCBOARD.SYS the door knows
constexpr int user_record_size = 400;        // one USERS record

// PCBOARD.SYS.
constexpr int sys_display_switch = 0;        // switch
constexpr int sys_printer_switch = 2;        // switch
constexpr int sys_page_bell = 4;             // switch
constexpr int sys_caller_alarm = 6;          // switch
constexpr int sys_sysop_flag = 8;            // character: blank, N or X
constexpr int sys_error_corrected = 9;       // switch
constexpr int sys_graphics_mode = 11;        // character: Y, N or 7
constexpr int sys_port_speed = 13;           // text
constexpr int sys_connect_speed = 18;        // text, or "Local"
constexpr int sys_user_record_number = 23;   // integer, from 1; "-1" or blanks: nobody
constexpr int sys_first_name = 25;           // text
constexpr int sys_logon_minute = 52;         // integer, minute of the day
constexpr int sys_time_adjustment = 54;      // integer, minutes
constexpr int sys_logon_time = 56;           // text HH:MM
constexpr int sys_time_allowed = 61;         // integer, minutes
constexpr int sys_download_limit = 63;       // integer, kilobytes; 32767 = unlimited
constexpr int sys_conference_byte = 65;      // byte
constexpr int sys_conference_add_time = 76;  // integer, minutes
constexpr int sys_credit_minutes = 78;       // integer, minutes
constexpr int sys_language = 80;             // text
constexpr int sys_full_name = 84;            // text
constexpr int sys_minutes_left = 109;        // integer, minutes
constexpr int sys_conference_word = 142;     // word
// The caller's part, blanked when the door logs a dropped caller off itself.
constexpr int sys_caller_part_start = 9;
constexpr int sys_caller_part_end = 127;

constexpr int16_t sys_unlimited_download_k = 32767;  // sys_download_limit without a limit

constexpr int sys_switch_width = 2;
constexpr int sys_speed_width = 5;  // port and connect speed
constexpr int sys_first_name_width = 15;
constexpr int sys_language_width = 4;
constexpr int sys_full_name_width = 25;

// USERS record.
constexpr int user_full_name = 0;            // text (the kit takes the name from PCBOARD.SYS)
constexpr int user_city = 25;                // text
constexpr int user_password = 49;            // text
constexpr int user_data_phone = 61;          // text
constexpr int user_home_phone = 74;          // text
constexpr int user_last_date_on = 87;        // text YYMMDD
constexpr int user_last_time_on = 93;        // text HH:MM
constexpr int user_expert_mode = 98;         // character: Y when on
constexpr int user_security_level = 107;     // byte
constexpr int user_times_on = 108;           // word
constexpr int user_page_length = 110;        // byte
constexpr int user_uploads = 111;            // word
constexpr int user_downloads = 113;          // word
constexpr int user_bytes_today = 115;        // MBF double
constexpr int user_comment_1 = 123;          // text
constexpr int user_comment_2 = 153;          // text
constexpr int user_minutes_today = 183;      // word
constexpr int user_expiration_date = 185;    // text YYMMDD; first character 0 = none
constexpr int user_expired_security = 191;   // byte
constexpr int user_last_conference = 192;    // byte; 255 = see user_conference_word
constexpr int user_total_downloaded = 208;   // MBF double
constexpr int user_total_uploaded = 216;     // MBF double
constexpr int user_flags = 392;              // bit set
constexpr int user_conference_shown = 393;   // byte
constexpr int user_work_file_number = 394;   // byte
constexpr int user_extra_download_k = 396;   // word
constexpr int user_conference_word = 398;    // word

constexpr int user_full_name_width = 25;
constexpr int user_city_width = 24;
constexpr int user_password_width = 12;
constexpr int user_phone_width = 13;    // data and home phone
constexpr int user_comment_width = 30;  // each comment line

// The bit of user_flags that the door clears at every run.
constexpr uint8_t user_flag_cleared_by_door = 4;

// Dates and times kept as text in both files.
constexpr int yymmdd_width = 6;
constexpr int hh_mm_width = 5;
