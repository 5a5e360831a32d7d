// The modem at the end of a dropped call: DTR dropped to hang up, then, when wanted, the
// off-hook command sent until the modem answers OK, and its answers read line by line.
#include "lintel/control/modem_control.h"

#include <cstring>
#include <string>

#include "lintel/serial/com_driver.h"
#include "lintel/support/caller_record.h"
#include "lintel/support/clock_text.h"
#include "lintel/support/give_up_time.h"
#include "lintel/support/heap_text.h"
#include "lintel/support/pcboard_layout.h"
#include "lintel/terminal/local_console.h"

namespace {

constexpr int32_t response_wait_seconds = 5;
constexpr int off_hook_attempts = 6;

}  // namespace

void hang_up() {
    com_flush();
    const uint8_t* sys = caller.pcboard_sys;
    // A connect speed other than the port speed means an error-correcting modem that may
    // still be flushing its own buffer.
    bool speeds_differ = std::memcmp(sys + sys_connect_speed, sys + sys_port_speed, sys_speed_width) != 0;
    delay_millis(!caller.local_login && speeds_differ ? 5000 : 500);
    com_lower_dtr();
    delay_millis(500);
}

cstr<255> read_modem_response() {
    com_flush();
    int32_t start = seconds_now();
    cstr<255> collect;
    for (;;) {
        int32_t now = seconds_now();
        if (now - start > response_wait_seconds || now < start) return cstr<255>("?");
        if (com_char_ready()) {
            uint8_t c = com_read_char();
            if (c >= 32 && c <= 126) {
                collect.append_char(char(c));
            } else if (c == 10 && collect.size() > 1) {
                return collect;
            }
            continue;
        }
        give_up_time();
    }
}

void go_off_hook() {
    if (caller.com_port == 0 || caller.local_login) return;
    local_write("Going Off-Hook ...");
    std::string command(heap_view(caller.system_settings.off_hook_command));
    command += '\r';
    int attempts = 0;
    com_raise_dtr();
    cstr<255> response;
    do {
        attempts++;
        if (com_char_ready()) read_modem_response();
        if (com_carrier()) {
            com_lower_dtr();
            delay_millis(500);
            com_raise_dtr();
            delay_millis(200);
        }
        com_send("\r");
        while (read_modem_response().view() != "?") {
        }
        com_send(command);
        do {
            response = read_modem_response();
        } while (response.first() == 'A');
        local_write(response);
        local_write(" ");
    } while (response.view() != "OK" && response.first() != '?' && attempts < off_hook_attempts);
    local_write("\r\n");
}
