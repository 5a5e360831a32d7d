// The telnet option of the caller's line: libtelnet's events turned into the door's input
// bytes, its answers and its output; what the door supports is the option table below.
#include "platform/line_telnet.h"

#include <cstddef>  // libtelnet.h uses size_t without including it
#include <cstring>

#include <libtelnet.h>

namespace {

// What the door agrees to: it echoes and suppresses go-ahead itself, and both sides send
// 8-bit binary; negotiating, the client may also report its window size and terminal type.
// Everything else is refused, and libtelnet's option states make sure an answer is never
// answered.
const telnet_telopt_t negotiated[] = {
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_NAWS, TELNET_WONT, TELNET_DO},
    {TELNET_TELOPT_TTYPE, TELNET_WONT, TELNET_DO},
    {-1, 0, 0},
};
const telnet_telopt_t passive[] = {
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {-1, 0, 0},
};

constexpr unsigned char telnet_se = 240;
constexpr unsigned char telnet_sb = 250;
constexpr unsigned char telnet_will = 251;
constexpr unsigned char telnet_wont = 252;
constexpr unsigned char telnet_dont = 254;
constexpr unsigned char telnet_iac = 255;

void pass_data(line_telnet& s, const char* data, size_t size) {
    if (s.skipping) return;
    for (size_t i = 0; i < size; i++) {
        char c = data[i];
        // Enter comes as CR NUL, CR LF, CR alone or LF alone; the door wants one CR.
        if (s.after_cr && (c == '\0' || c == '\n')) {
            s.after_cr = false;
            continue;
        }
        if (c == '\n') c = '\r';
        else s.after_cr = c == '\r';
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

// A terminal type as the door keeps it: lower case, printable ASCII, cut to the limit.
std::string type_name(const char* name) {
    std::string kept;
    for (const char* c = name; *c && kept.size() < size_t(line_telnet_type_length); c++) {
        char b = *c;
        if (b <= ' ' || b > '~') continue;
        kept += b >= 'A' && b <= 'Z' ? char(b - 'A' + 'a') : b;
    }
    return kept;
}

// The client named a terminal type: the door keeps it and asks for the next until the
// client repeats one (the end of its list) or the limit is reached. Names nobody asked for
// beyond the limit are dropped.
void keep_type(telnet_t* protocol, line_telnet& s, const telnet_event_t* ev) {
    if (ev->ttype.cmd != TELNET_TTYPE_IS || s.mode == line_telnet_mode::passive) return;
    s.types_settled = true;
    if (s.types_done) return;
    std::string name = type_name(ev->ttype.name ? ev->ttype.name : "");
    s.types_done = true;  // until the name proves new
    if (name.empty()) return;
    for (int i = 0; i < s.type_count; i++)
        if (s.types[i] == name) return;  // the list went round
    s.types[s.type_count++] = name;
    s.types_done = s.type_count == line_telnet_type_count;
    if (!s.types_done) telnet_ttype_send(protocol);
}

// libtelnet reports no WONT that answers the door's own DO: the commands are read alongside
// it so that a refusal of the window size or terminal type ends the wait for them.
void watch_commands(line_telnet& s, const uint8_t* bytes, int count) {
    for (int i = 0; i < count; i++) {
        uint8_t b = bytes[i];
        // libtelnet ends a subnegotiation at any IAC command inside it and reads the command.
        if (s.command_stage == 4 && b != telnet_se && b != telnet_iac) s.command_stage = 1;
        switch (s.command_stage) {
        case 0:
            if (b == telnet_iac) s.command_stage = 1;
            break;
        case 1:
            s.command = b;
            s.command_stage = b == telnet_sb ? 3 : (b >= telnet_will && b <= telnet_dont) ? 2 : 0;
            break;
        case 2:
            if (s.command == telnet_wont && b == TELNET_TELOPT_NAWS) s.window_settled = true;
            if (s.command == telnet_wont && b == TELNET_TELOPT_TTYPE) s.types_settled = true;
            s.command_stage = 0;
            break;
        case 3:
            if (b == telnet_iac) s.command_stage = 4;
            break;
        default:
            s.command_stage = b == telnet_se ? 0 : 3;
            break;
        }
    }
}

// A subnegotiation longer than libtelnet's buffer. Debian's libtelnet leaves errcode unset
// in its reports (it must not even be read), so the procedure that keeps subnegotiation
// bytes, the one that reports this, tells it.
bool is_overflow(const telnet_event_t* ev) { return ev->error.func && std::strcmp(ev->error.func, "_buffer_byte") == 0; }

void on_event(telnet_t* protocol, telnet_event_t* ev, void* user) {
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
    case TELNET_EV_TTYPE:
        keep_type(protocol, s, ev);
        break;
    case TELNET_EV_WILL:
        if (ev->neg.telopt == TELNET_TELOPT_TTYPE && s.mode == line_telnet_mode::negotiate && !s.types_done)
            telnet_ttype_send(protocol);
        break;
    case TELNET_EV_WONT:
        if (ev->neg.telopt == TELNET_TELOPT_NAWS) s.window_settled = true;
        if (ev->neg.telopt == TELNET_TELOPT_TTYPE) s.types_settled = true;
        break;
    case TELNET_EV_IAC:
        if (ev->iac.cmd == telnet_se) s.skipping = false;
        break;
    default:
        break;  // the other commands mean nothing to a door
    }
}

}  // namespace

bool line_telnet_start(line_telnet& state, std::string& to_caller, line_telnet_mode mode) {
    line_telnet_end(state);
    state.mode = mode;
    bool asks = mode == line_telnet_mode::negotiate;
    state.protocol = telnet_init(asks ? negotiated : passive, on_event, 0, &state);
    if (!state.protocol) return false;
    if (!asks) {
        state.window_settled = true;
        state.types_settled = true;
        // The socket is taken over mid-call: a NUL or LF first of all is the end of an Enter
        // whose CR whoever read the line before took (the host, rzdrop's name prompt).
        state.after_cr = true;
        return true;
    }
    state.to_caller = &to_caller;
    telnet_negotiate(state.protocol, TELNET_WILL, TELNET_TELOPT_ECHO);
    telnet_negotiate(state.protocol, TELNET_WILL, TELNET_TELOPT_SGA);
    telnet_negotiate(state.protocol, TELNET_DO, TELNET_TELOPT_SGA);
    telnet_negotiate(state.protocol, TELNET_WILL, TELNET_TELOPT_BINARY);
    telnet_negotiate(state.protocol, TELNET_DO, TELNET_TELOPT_BINARY);
    telnet_negotiate(state.protocol, TELNET_DO, TELNET_TELOPT_NAWS);
    telnet_negotiate(state.protocol, TELNET_DO, TELNET_TELOPT_TTYPE);
    state.to_caller = nullptr;
    return true;
}

void line_telnet_from_caller(line_telnet& state, const uint8_t* bytes, int count, std::string& to_door,
                             std::string& to_caller) {
    if (!state.protocol || count <= 0) return;
    state.to_door = &to_door;
    state.to_caller = &to_caller;
    if (state.mode == line_telnet_mode::negotiate) watch_commands(state, bytes, count);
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
