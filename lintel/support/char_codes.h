// Byte codes with one meaning across the kit: the DOS end-of-file mark and the code that
// stands for the end of the call, as bytes and as one-character texts.
#pragma once
#include <cstdint>
#include <string_view>

// Ctrl-Z: ends the data of a DOS text file; what the readers give after the end.
constexpr uint8_t ctrl_z = 26;
// The call has ended: com_read_char without carrier, get_key once end_of_call is set, and
// the one character read_line leaves. A byte 227 from the caller is never taken as data.
constexpr uint8_t carrier_lost_code = 227;

inline constexpr char ctrl_z_chars[] = {char(ctrl_z), '\0'};
inline constexpr char carrier_lost_chars[] = {char(carrier_lost_code), '\0'};
constexpr std::string_view ctrl_z_text = ctrl_z_chars;
constexpr std::string_view carrier_lost_text = carrier_lost_chars;
