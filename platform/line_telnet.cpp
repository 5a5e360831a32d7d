// The telnet option of the caller's line: libtelnet's events turned into the door's input
// bytes, its answers and its output; what the door supports is the option table below.
#include "platform/line_telnet.h"

#include <cstddef>  // libtelnet.h uses size_t without including it
#include <cstring>

#include <libtelnet.h>

namespace {

// What the door agrees to: it echoes and suppresses go-ahead itself, and both sides send
// 8-bit binary; the client may report its window size. Everything else is refused, and
// libtelnet's option states make sure an answer is never answered.
const telnet_telopt_t supported[] = {
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_NAWS, TELNET_WONT, TELNET_DO},
    {-1, 0, 0},
};

constexpr unsigned char telnet_se = 240;

void pass_data(line_telnet& s, const char* data, size_t size) {
    if (s.skipping) return;
    for (size_t i = 0; i < size; i++) {
        char c = data[i];
        // Enter comes as CR NUL, CR LF or CR alone; the door wants one CR.
        if (s.after_cr && (c == '\0' || c == '\n')) {
            s.after_cr = false;
            continue;
        }
        s.after_cr = c == '\r';
        s.to_door->push_back(c);
    }
}

void keep_window(line_telnet& s, const telnet_event_t* ev) {
    if (ev->sub.telopt != TELNET_TELOPT_NAWS || ev->sub.size != 4) return;
    const auto* b = reinterpret_cast<const unsigned char*>(ev->sub.buffer);
    s.columns = b[0] * 256 + b[1];
    s.rows = b[2] * 256 + b[3];
    s.window_settled = true;
}

// A subnegotiation longer than libtelnet's buffer. Debian's libtelnet leaves errcode unset
// in its reports (it must not even be read), so the procedure that keeps subnegotiation
// bytes, the one that reports this, tells it.
bool is_overflow(const telnet_event_t* ev) { return ev->error.func && std::strcmp(ev->error.func, "_buffer_byte") == 0; }

void on_event(telnet_t*, telnet_event_t* ev, void* user) {
    auto& s = *static_cast<line_telnet*>(user);
    switch (ev->type) {
    case TELNET_EV_DATA:
        if (s.to_door) pass_data(s, ev->data.buffer, ev->data.size);
        break;
    case TELNET_EV_SEND:
        if (s.to_caller) s.to_caller->append(ev->data.buffer, ev->data.size);
        break;
    case TELNET_EV_SUBNEGOTIATION:
        keep_window(s, ev);
        break;
    case TELNET_EV_WARNING:
    case TELNET_EV_ERROR:
        if (is_overflow(ev)) s.skipping = true;
        break;
    case TELNET_EV_WONT:
        if (ev->neg.telopt == TELNET_TELOPT_NAWS) s.window_settled = true;
        break;
    case TELNET_EV_IAC:
        if (ev->iac.cmd == telnet_se) s.skipping = false;
        break;
    default:
        break;  // the other commands mean nothing to a door
    }
}

}  // namespace

bool line_telnet_start(line_telnet& state, std::string& to_caller) {
    line_telnet_end(state);
    state.protocol = telnet_init(supported, on_event, 0, &state);
    if (!state.protocol) return false;
    state.to_caller = &to_caller;
    telnet_negotiate(state.protocol, TELNET_WILL, TELNET_TELOPT_ECHO);
    telnet_negotiate(state.protocol, TELNET_WILL, TELNET_TELOPT_SGA);
    telnet_negotiate(state.protocol, TELNET_DO, TELNET_TELOPT_SGA);
    telnet_negotiate(state.protocol, TELNET_WILL, TELNET_TELOPT_BINARY);
    telnet_negotiate(state.protocol, TELNET_DO, TELNET_TELOPT_BINARY);
    telnet_negotiate(state.protocol, TELNET_DO, TELNET_TELOPT_NAWS);
    state.to_caller = nullptr;
    return true;
}

void line_telnet_from_caller(line_telnet& state, const uint8_t* bytes, int count, std::string& to_door,
                             std::string& to_caller) {
    if (!state.protocol || count <= 0) return;
    state.to_door = &to_door;
    state.to_caller = &to_caller;
    telnet_recv(state.protocol, reinterpret_cast<const char*>(bytes), size_t(count));
    state.to_door = nullptr;
    state.to_caller = nullptr;
}

void line_telnet_to_caller(line_telnet& state, const uint8_t* bytes, int count, std::string& to_caller) {
    if (!state.protocol || count <= 0) return;
    state.to_caller = &to_caller;
    telnet_send(state.protocol, reinterpret_cast<const char*>(bytes), size_t(count));
    state.to_caller = nullptr;
}

void line_telnet_end(line_telnet& state) {
    if (state.protocol) telnet_free(state.protocol);
    state = line_telnet();
}
