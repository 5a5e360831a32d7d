// The caller record: everything the kit knows about the caller and the running door,
// from the command line, PCBOARD.SYS, USERS and PCBOARD.DAT, plus the run state.
#pragma once
#include <cstdint>

#include "lintel/support/counted_string.h"
#include "lintel/support/pcboard_layout.h"

// Further bytes of PCBOARD.SYS kept so that they go back unchanged.
constexpr int pcboard_sys_extra_size = 1000;
constexpr int sysop_macro_count = 10;        // shifted function keys F1 to F10
// Room for a per-conference table (membership in bit 7 of offset 119 + 5 x n); it is
// never loaded, and the highest conference number stays 0.
constexpr int conference_table_size = 256;

// A heap text: a block of exactly length + 1 bytes (the length byte, then the characters)
// made by savestr and released by free_str; nullptr until first made.
using heap_text_ptr = char*;

// The lines of PCBOARD.DAT the kit keeps. All zero or empty until read_pcboard_dat.
struct pcboard_settings {
    bool pcboard_14_5 = false;           // line 1, character 24 is 5 or more
    heap_text_ptr sysop_name = nullptr;  // line 2
    bool local_graphics = false;         // line 5
    heap_text_ptr users_path = nullptr;  // line 29
    heap_text_ptr caller_log_path = nullptr;  // line 30 (+ node_name on a network)
    heap_text_ptr file_security_path = nullptr;  // line 33
    heap_text_ptr node_file_path = nullptr;      // line 41
    heap_text_ptr logoff_file = nullptr;         // line 47
    heap_text_ptr off_hook_command = nullptr;    // line 56
    bool off_hook_on_exit = false;       // line 61
    bool raw_input = false;              // line 71
    bool exit_after_caller = false;      // line 78
    bool check_expiration = false;       // line 81
    int16_t keyboard_timeout = 0;        // line 89, minutes; 0 = no limit
    bool network = false;                // line 90
    heap_text_ptr node_name = nullptr;   // line 91
    int16_t chat_poll_seconds = 0;       // line 93
    heap_text_ptr board_name = nullptr;  // line 94
    cstr<4> archive_ext = ".ZIP";        // line 96
    heap_text_ptr sysop_macros[sysop_macro_count] = {};  // lines 97 to 106
    bool event_active = false;           // line 112
    cstr<7> event_time;                  // line 113, HH:MM
    int16_t event_margin = 0;            // line 114, minutes
    bool event_no_cut = false;           // line 116
    int16_t printer_port = 0;            // line 119; 0 = no printer
};

struct caller_record {
    // Command line, environment and kit identity.
    cstr<50> config_path;
    cstr<50> system_dir;
    char run_mode = '-';
    bool no_pause_mode = false;
    bool local_mode = false;
    cstr<50> door_bat_path;
    cstr<50> pcboard_sys_path;
    cstr<50> comspec_path;
    bool debug_wanted = false;
    cstr<50> debug_log_name;
    cstr<50> start_dir;
    cstr<50> home_dir;
    cstr<20> program_name = "Transom";
    cstr<37> kit_version = "3.40 of 04-01-91";

    // PCBoard data. The PCBOARD.SYS image and the bytes after it, with the counts read,
    // so that exactly as many bytes are written back.
    uint8_t pcboard_sys[pcboard_sys_size] = {};
    uint8_t pcboard_sys_extra[pcboard_sys_extra_size] = {};
    int16_t pcboard_sys_count = 0;
    int16_t pcboard_sys_extra_count = 0;
    uint8_t user_record[user_record_size] = {};
    pcboard_settings system_settings;
    cstr<12> default_color;  // PCBOARD.DAT lines 111 and 110: entry 0 of the colour table

    // Derived at start-up.
    bool local_login = true;
    cstr<8> baud_text;
    cstr<30> user_name;
    cstr<20> first_name;
    cstr<4> language;
    bool graphics = false;
    bool seven_bit = false;
    int16_t security_level = 0;
    int16_t conference = 0;
    int16_t com_port = 0;
    bool bios_method = true;
    bool cts_check_off = false;  // PCBOARD.DAT line 57
    cstr<50> scratch_name;
    cstr<50> mail_name;
    cstr<50> door_res_name;

    // Message base and conference places shown by macros; never filled in this system.
    cstr<50> message_base_name;
    int32_t last_message_number = 0;
    cstr<60> conference_name;
    int16_t highest_conference = 0;
    uint8_t conference_table[conference_table_size] = {};

    // Run state.
    bool end_of_call = false;  // one-way: never cleared once set
    bool logged_off = false;
    bool event_ran = false;
    bool chat_active = false;
    bool printer_echo = false;
    int16_t time_warning_last = 99;
    bool event_notice_pending = true;
    int16_t input_error_count = 0;
    bool debug_log_open = false;  // the debug log file itself lives in debug_log.h
};

extern caller_record caller;

// Restores every field to its initial value (heap texts are released first).
void reset_caller_record();
