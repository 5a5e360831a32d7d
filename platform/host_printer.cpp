// The host side of the printers: each LINTEL_LPTn file is opened for appending on first use
// and kept open; a missing name, an open or a write failure answers as a printer time-out.
#include "platform/host_printer.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "platform/host_env.h"

host_printer_ops host_printer = {host_print_char};

namespace {
constexpr int printer_count = 3;
int printer_fd[printer_count] = {-1, -1, -1};
}

void reset_host_printer() {
    for (int& fd : printer_fd) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
    host_printer.print_char = host_print_char;
}

uint8_t host_print_char(int printer, uint8_t c) {
    if (printer < 0 || printer >= printer_count) return printer_status_timeout;
    if (printer_fd[printer] < 0) {
        const char names[printer_count][12] = {"LINTEL_LPT1", "LINTEL_LPT2", "LINTEL_LPT3"};
        std::string path(host_getenv(names[printer]));
        if (path.empty()) return printer_status_timeout;
        printer_fd[printer] = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOCTTY | O_CLOEXEC, 0644);
        if (printer_fd[printer] < 0) return printer_status_timeout | printer_status_io_error;
    }
    for (;;) {
        ssize_t n = write(printer_fd[printer], &c, 1);
        if (n == 1) return printer_status_selected | printer_status_not_busy;
        if (n < 0 && errno == EINTR) continue;
        return printer_status_timeout | printer_status_io_error;
    }
}
