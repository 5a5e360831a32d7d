// Offsets of the PCBOARD.SYS and USERS fields the kit reads or writes.
#pragma once

// PCBOARD.SYS.
constexpr int sys_display_switch = 0;      // "-1"/" 0"
constexpr int sys_printer_switch = 2;      // "-1"/" 0"
constexpr int sys_page_bell = 4;           // "-1"/" 0"
constexpr int sys_caller_alarm = 6;        // "-1"/" 0"
constexpr int sys_sysop_flag = 8;          // blank, N or X
constexpr int sys_error_corrected = 9;     // "-1"/" 0"
constexpr int sys_graphics_mode = 11;      // Y, N or 7
constexpr int sys_port_speed = 13;         // 5 characters
constexpr int sys_connect_speed = 18;      // 5 characters, or "Local"
constexpr int sys_user_record_number = 23; // integer, from 1
constexpr int sys_first_name = 25;         // 15 characters
constexpr int sys_logon_minute = 52;       // integer
constexpr int sys_time_adjustment = 54;    // integer
constexpr int sys_logon_time = 56;         // HH:MM
constexpr int sys_time_allowed = 61;       // integer
constexpr int sys_download_limit = 63;     // integer, 32767 = unlimited
constexpr int sys_conference_byte = 65;
constexpr int sys_conference_add_time = 76;  // integer
constexpr int sys_credit_minutes = 78;     // integer
constexpr int sys_language = 80;           // 4 characters
constexpr int sys_full_name = 84;          // 25 characters
constexpr int sys_minutes_left = 109;      // integer
constexpr int sys_conference_word = 142;   // word
// The caller's part, blanked when the door logs a dropped caller off itself.
constexpr int sys_caller_part_start = 9;
constexpr int sys_caller_part_end = 127;

// USERS record.
constexpr int user_city = 25;              // 24 characters
constexpr int user_password = 49;          // 12 characters
constexpr int user_data_phone = 61;        // 13 characters
constexpr int user_home_phone = 74;        // 13 characters
constexpr int user_last_date_on = 87;      // YYMMDD
constexpr int user_last_time_on = 93;      // HH:MM
constexpr int user_expert_mode = 98;       // Y when on
constexpr int user_security_level = 107;   // byte
constexpr int user_times_on = 108;         // word
constexpr int user_page_length = 110;      // byte
constexpr int user_uploads = 111;          // word
constexpr int user_downloads = 113;        // word
constexpr int user_bytes_today = 115;      // MBF double
constexpr int user_comment_1 = 123;        // 30 characters
constexpr int user_comment_2 = 153;        // 30 characters
constexpr int user_minutes_today = 183;    // word
constexpr int user_expiration_date = 185;  // YYMMDD; first character 0 = none
constexpr int user_expired_security = 191; // byte
constexpr int user_last_conference = 192;  // byte; 255 = see offset 398
constexpr int user_total_downloaded = 208; // MBF double
constexpr int user_total_uploaded = 216;   // MBF double
constexpr int user_flags = 392;            // bit set
constexpr int user_conference_shown = 393; // byte
constexpr int user_work_file_number = 394; // byte
constexpr int user_extra_download_k = 396; // word
constexpr int user_conference_word = 398;  // word
// The caller's name in USERS (the kit takes it from PCBOARD.SYS; new records carry it).
constexpr int user_full_name = 0;          // 25 characters
