// The fake standard error and terminal: lines collected in a string, keys queued by the test.
#include "platform/fakes/fake_door_stdio.h"

#include "platform/host_clock.h"

namespace {

bool fake_error_is_separate() { return fake_door_stdio.error_separate; }
bool fake_error_on_console_screen() { return fake_door_stdio.error_on_console; }
void fake_write_error_line(std::string_view text) {
    fake_door_stdio.error_text.append(text);
    fake_door_stdio.error_text += '\n';
}
bool fake_take_terminal() {
    fake_door_stdio.terminal_taken = fake_door_stdio.has_terminal;
    return fake_door_stdio.terminal_taken;
}
bool fake_terminal_key(int timeout_ms) {
    fake_door_stdio.terminal_waits++;
    if (!fake_door_stdio.typed.empty()) {
        fake_door_stdio.typed.clear();
        return true;
    }
    host_sleep_ms(timeout_ms);
    return false;
}
void fake_give_terminal_back() {
    if (fake_door_stdio.terminal_taken) fake_door_stdio.terminal_given_back++;
    fake_door_stdio.terminal_taken = false;
}

constexpr host_door_stdio_table fake_table = {
    fake_error_is_separate, fake_error_on_console_screen, fake_write_error_line,
    fake_take_terminal,     fake_terminal_key,            fake_give_terminal_back,
};

}  // namespace

fake_door_stdio_state fake_door_stdio;

void host_door_stdio_use_fake() {
    fake_door_stdio = fake_door_stdio_state();
    host_door_stdio = fake_table;
}
