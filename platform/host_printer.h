// The PC printers LPT1..LPT3 on the host: LINTEL_LPTn names a file or device that printed
// characters are appended to; an unset name makes the printer answer with a time-out.
#pragma once
#include <cstdint>

// Status bits as the BIOS printer service returns them.
constexpr uint8_t printer_status_timeout = 0x01;
constexpr uint8_t printer_status_io_error = 0x08;
constexpr uint8_t printer_status_selected = 0x10;
constexpr uint8_t printer_status_not_busy = 0x80;

// The printer seam: tests swap print_char for an in-memory printer.
struct host_printer_ops {
    // Prints one character on printer 0..2 (LPT1..LPT3); returns the status byte.
    uint8_t (*print_char)(int printer, uint8_t c);
};
extern host_printer_ops host_printer;

// The real printers (closes any host file kept open).
void reset_host_printer();
// The host's printer service: appends c to LINTEL_LPT<printer+1>.
uint8_t host_print_char(int printer, uint8_t c);
