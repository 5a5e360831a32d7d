// The name prompt on the platform's line: one byte taken from the line at a time, so that
// whatever the caller typed after Enter stays in the line for the door.
#include "tools/rzdrop/drop_ask_name.h"

#include <cstdint>

#include "platform/host_clock.h"
#include "platform/host_env.h"
#include "platform/host_line.h"
#include "platform/host_program.h"
#include "platform/host_stdio.h"

namespace {

void send(std::string_view text) {
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text.data());
    int left = int(text.size());
    while (left > 0 && host_line.alive()) {
        int n = host_line.write(bytes, left);
        bytes += n;
        left -= n;
        if (n == 0 && !host_line.wait_writable(1000)) break;
    }
}

// Where an escape sequence the caller's terminal sent stands: after ESC, after its CSI or
// SS3 introducer, and otherwise none.
enum class escape_state { none, after_esc, in_sequence };

constexpr uint8_t backspace = 8, lf = 10, cr = 13, esc = 27, del = 127;

}  // namespace

bool drop_ask_name(std::string_view asking_setting, std::string_view prompt, std::string* name,
                   std::string* terminal, std::string* why) {
    name->clear();
    terminal->clear();
    // The line takes its endpoint and options from LINTEL_COM1, for this process only.
    std::string setting(asking_setting);
    host_env_override("LINTEL_COM1", setting.c_str());
    if (!host_line.open(1)) {
        *why = "the line LINTEL_COM1=" + setting + " cannot be opened (" + host_line.open_error() + ")";
        return false;
    }
    // The door's line will not ask again: what this one found goes to the host's log now.
    *terminal = host_line.terminal();
    if (!terminal->empty() && host_door_stdio.error_is_separate())
        host_door_stdio.write_error_line("rzdrop: " + *terminal);
    send(prompt);
    std::string answer;
    int chars = 0;
    escape_state escape = escape_state::none;
    bool entered = false;
    int64_t deadline = host_monotonic_ms() + drop_name_wait_ms;
    *why = "no name within " + std::to_string(drop_name_wait_ms / 1000) + " seconds";
    while (!entered) {
        if (host_program_pending_signal() != 0) {
            *why = "a hang-up or terminate signal arrived";
            break;
        }
        if (!host_line.alive()) {
            *why = "the caller left";
            break;
        }
        int64_t left = deadline - host_monotonic_ms();
        if (left <= 0) break;
        uint8_t b = 0;
        if (host_line.read(&b, 1) != 1) {
            host_line.wait_readable(left < 1000 ? int(left) : 1000);
            continue;
        }
        if (escape == escape_state::after_esc) {
            escape = b == '[' || b == 'O' ? escape_state::in_sequence : escape_state::none;
            continue;
        }
        if (escape == escape_state::in_sequence) {
            // Parameters and intermediates run on; a final byte (64-126) ends the sequence.
            if (b < 0x20 || b >= 0x40) escape = escape_state::none;
            continue;
        }
        if (b == cr || b == lf) {
            entered = true;
        } else if (b == backspace || b == del) {
            if (chars == 0) continue;
            // A character of several UTF-8 bytes goes at once.
            while (!answer.empty() && (uint8_t(answer.back()) & 0xC0) == 0x80) answer.pop_back();
            if (!answer.empty()) answer.pop_back();
            chars--;
            send("\b \b");
        } else if (b == esc) {
            escape = escape_state::after_esc;
        } else if (b >= 32 && (chars < drop_name_max_chars || (b & 0xC0) == 0x80)) {
            if ((b & 0xC0) != 0x80) chars++;
            answer += char(b);
            send(std::string_view(reinterpret_cast<const char*>(&b), 1));
        }
    }
    if (entered) send("\r\n");
    host_line.close();
    host_env_override("LINTEL_COM1", nullptr);
    if (entered) *name = answer;
    return entered;
}
