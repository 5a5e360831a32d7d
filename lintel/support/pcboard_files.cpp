// PCBOARD.SYS and the caller's USERS record: loading them into the caller record, writing
// them back byte for byte, and the date and download helpers that read their fields.
#include "lintel/support/pcboard_files.h"

#include <cstring>
#include <string>

#include "lintel/support/byte_fields.h"
#include "lintel/support/caller_record.h"
#include "lintel/support/clock_text.h"
#include "lintel/support/dos_file.h"
#include "lintel/support/fatal_error.h"
#include "lintel/support/heap_text.h"
#include "lintel/support/mbf_real.h"
#include "lintel/support/message_params.h"
#include "lintel/support/number_text.h"
#include "lintel/support/pcboard_layout.h"
#include "lintel/support/record_access.h"
#include "lintel/support/text_edit.h"
#include "platform/host_clock.h"

namespace {

// A fixed-width text field of the image with its trailing blanks removed.
template <int N>
cstr<N> trimmed_field(const uint8_t* image, int offset, int width) {
    std::string_view text = get_chars(image, offset, width);
    while (!text.empty() && uint8_t(text.back()) <= ' ') text.remove_suffix(1);
    return cstr<N>(text);
}

// No caller is logged in when the name is blank or the record number is unset.
bool no_caller_logged_in() {
    const uint8_t* sys = caller.pcboard_sys;
    if (sys[sys_full_name] <= ' ') return true;
    std::string_view number = get_chars(sys, sys_user_record_number, 2);
    return number == "  " || number == "-1";
}

// The record number counts from 1 as an unsigned word, so that numbers above 32,767 reach
// their records; 0 gives an index no file has, which is refused as beyond the end.
uint32_t user_record_index() {
    return uint32_t(get_u16(caller.pcboard_sys, sys_user_record_number)) - 1u;
}

}  // namespace

void load_pcboard_sys() {
    int16_t handle = open_or_fail(caller.pcboard_sys_path, dos_mode_read, pcboard_sys_open_error);
    std::memset(caller.pcboard_sys, 0, sizeof caller.pcboard_sys);
    // A failed read of the image counts as nothing read: the image then shows no caller
    // and the door ends before anything is written back. A failed read of the bytes after
    // it is remembered as -1, so that close-down keeps the file's tail instead of cutting it.
    int32_t got = dos_read(handle, caller.pcboard_sys, pcboard_sys_size);
    caller.pcboard_sys_count = int16_t(got > 0 ? got : 0);
    got = caller.pcboard_sys_count == pcboard_sys_size
              ? dos_read(handle, caller.pcboard_sys_extra, pcboard_sys_extra_size)
              : 0;
    caller.pcboard_sys_extra_count = int16_t(got);
    dos_close(handle);

    if (no_caller_logged_in()) {
        char mode = caller.run_mode;
        if (mode == '-' || mode == 'N' || mode == 'R') dos_delete(caller.door_bat_path);
        // The number goes in as plain digits: with the separators of $6W$ two blanks would
        // read U=8,224 instead of the U=8224 sysops look for.
        param_6w = get_u16(caller.pcboard_sys, sys_user_record_number);
        std::string message("Not Logged In or Invalid User Number in PCBOARD.SYS! U=");
        message += word_to_text(param_6w).view();
        error_exit(message);
    }

    const uint8_t* sys = caller.pcboard_sys;
    caller.local_login = sys[sys_connect_speed] == 'L';
    caller.baud_text = trimmed_field<8>(sys, sys_connect_speed, sys_speed_width);
    caller.graphics = sys[sys_graphics_mode] == 'Y';
    caller.first_name = trimmed_field<20>(sys, sys_first_name, sys_first_name_width);
    caller.language = trimmed_field<4>(sys, sys_language, sys_language_width);
}

namespace {

// The bytes of PCBOARD.SYS after the image as they are on disk now; false when they cannot
// be read.
bool read_pcboard_sys_tail(std::string& tail) {
    int16_t handle = dos_open(caller.pcboard_sys_path, dos_mode_read);
    if (handle == -1) return false;
    bool whole = dos_seek(handle, caller.pcboard_sys_count, dos_from_start);
    uint8_t block[512];
    while (whole) {
        int32_t got = dos_read(handle, block, sizeof block);
        if (got < 0) whole = false;
        if (got <= 0) break;
        tail.append(reinterpret_cast<const char*>(block), size_t(got));
    }
    dos_close(handle);
    return whole;
}

// The old way, for a tail that cannot be read: the image over the start of the file.
void overwrite_pcboard_sys_image() {
    int16_t handle = dos_open(caller.pcboard_sys_path, dos_mode_read_write);
    if (handle == -1) cant_open_error(pcboard_sys_create_error);
    if (caller.pcboard_sys_count > 0)
        checked_write(handle, caller.pcboard_sys, uint16_t(caller.pcboard_sys_count));
    dos_close(handle);
}

}  // namespace

void save_pcboard_sys() {
    put_u16(caller.pcboard_sys, sys_conference_word, caller.user_record[user_last_conference]);
    std::string bytes(reinterpret_cast<const char*>(caller.pcboard_sys), size_t(caller.pcboard_sys_count));
    if (caller.pcboard_sys_extra_count > 0)
        bytes.append(reinterpret_cast<const char*>(caller.pcboard_sys_extra), size_t(caller.pcboard_sys_extra_count));
    // Tail not read at start-up: it goes back as it is on disk now.
    if (caller.pcboard_sys_extra_count < 0) {
        std::string tail;
        if (!read_pcboard_sys_tail(tail)) {
            overwrite_pcboard_sys_image();
            return;
        }
        bytes += tail;
    }
    // Written beside the old file and renamed onto it, so that a failed write leaves
    // PCBoard the old file whole instead of a cut one.
    uint16_t asked = 0;
    switch (dos_replace_file(caller.pcboard_sys_path, bytes, &asked)) {
    case replace_done: return;
    case replace_not_created: cant_open_error(pcboard_sys_create_error);
    default:
        param_4 = current_file_name;
        param_5w = dos_last_written;
        param_6w = asked;
        error_exit("WRITE FAILURE, FN=$4$ AX=$5W$ CX=$6W$");
    }
}

void save_pcboard_sys_logged_off() {
    // The caller's part goes blank so that PCBoard treats the caller as gone; the switches
    // and the sysop flag before it stay.
    std::memset(caller.pcboard_sys + sys_caller_part_start, ' ',
                sys_caller_part_end - sys_caller_part_start + 1);
    save_pcboard_sys();
}

void load_user_record() {
    read_record(heap_view(caller.system_settings.users_path), user_record_index(),
                caller.user_record, user_record_size);
    const uint8_t* user = caller.user_record;
    std::string_view expiration = get_chars(user, user_expiration_date, yymmdd_width);
    cstr<6> today = today_yymmdd();
    bool expired = caller.system_settings.check_expiration && expiration[0] != '0' &&
                   std::memcmp(expiration.data(), today.chars, 6) < 0;
    caller.security_level = expired ? user[user_expired_security] : user[user_security_level];
    caller.conference = 0;
    caller.user_name = trimmed_field<30>(caller.pcboard_sys, sys_full_name, sys_full_name_width);
}

void save_user_record() {
    write_record(heap_view(caller.system_settings.users_path), user_record_index(),
                 caller.user_record, user_record_size);
}

void fixed_field(uint8_t* field, std::string_view text, int width) {
    put_chars(field, 0, width, text);
}

cstr<6> today_yymmdd() {
    host_date_time now = host_now();
    cstr<6> text(two_digits(now.year - 1900));
    text.append(two_digits(now.month));
    text.append(two_digits(now.day));
    return text;
}

cstr<8> yymmdd_to_mmddyy(std::string_view yymmdd) {
    // Parts of a short text come out short, as a substring would.
    auto part = [&](size_t pos) { return pos < yymmdd.size() ? yymmdd.substr(pos, 2) : std::string_view(); };
    cstr<8> text(part(2));
    text.append("-");
    text.append(part(4));
    text.append("-");
    text.append(part(0));
    return text;
}

cstr<8> mbf_bytes_k_text(const uint8_t* mbf) {
    cstr<8> text(long_to_text(mbf_double_to_long(mbf) / 1024));
    text.append("k");
    return text;
}

uint16_t download_k_left() {
    const uint8_t* sys = caller.pcboard_sys;
    const uint8_t* user = caller.user_record;
    int32_t allowance = get_i16(sys, sys_download_limit);
    int32_t spent = allowance == 32767 ? 0 : mbf_double_to_long(user + user_bytes_today);
    int32_t allowed = (allowance + int32_t(get_u16(user, user_extra_download_k))) * 1024;
    int64_t left = (int64_t(allowed) - spent) / 1024;
    if (left < 0) return 0;
    if (left >= 65535) return 65535;
    return uint16_t(left);
}

bool expert_mode() {
    return caller.user_record[user_expert_mode] == 'Y';
}
