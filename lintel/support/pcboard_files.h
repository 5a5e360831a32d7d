// PCBoard's exchange files: the PCBOARD.SYS image, the caller's USERS record, and the small
// date and download helpers that read them.
#pragma once
#include <cstdint>
#include <string_view>

#include "lintel/support/counted_string.h"

void load_pcboard_sys();
void save_pcboard_sys();
void save_pcboard_sys_logged_off();
void load_user_record();
void save_user_record();

// Fills width bytes of a record image with blanks and copies the start of text into them.
void fixed_field(uint8_t* field, std::string_view text, int width);
cstr<6> today_yymmdd();
cstr<8> yymmdd_to_mmddyy(std::string_view yymmdd);
// An 8-byte MBF double of bytes as whole kilobytes followed by k.
cstr<8> mbf_bytes_k_text(const uint8_t* mbf);
uint16_t download_k_left();
bool expert_mode();

