// The dispatcher of the sysop's extended keys (function keys, arrows, Alt keys).
#pragma once
#include <cstdint>

// PC scan codes of the sysop keys.
enum : uint8_t {
    scan_f1 = 0x3B, scan_f2 = 0x3C, scan_f3 = 0x3D, scan_f4 = 0x3E, scan_f5 = 0x3F,
    scan_f6 = 0x40, scan_f7 = 0x41, scan_f8 = 0x42, scan_f9 = 0x43, scan_f10 = 0x44,
    scan_home = 0x47, scan_up = 0x48, scan_page_up = 0x49, scan_left = 0x4B,
    scan_right = 0x4D, scan_down = 0x50, scan_page_down = 0x51,
    scan_shift_f1 = 0x54, scan_shift_f10 = 0x5D,
    scan_alt_i = 0x17, scan_alt_p = 0x19, scan_alt_f = 0x21, scan_alt_x = 0x2D,
    scan_alt_b = 0x30, scan_alt_n = 0x31, scan_alt_m = 0x32,
};

// Called when a local key read gave 0: reads the scan code from the local keyboard
// and acts on it, then redraws the status line.
void sysop_key();
// The same for a scan code already read.
void sysop_key_scan(uint8_t scan_code);

void reset_sysop_keys();
