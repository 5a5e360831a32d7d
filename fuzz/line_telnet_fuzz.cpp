// Fuzzes the telnet option of the caller's line, negotiating and passive: the client's bytes
// arrive in chunks of a size the input chooses. What reaches the door is the client's data in
// order (every command taken out, Enter folded to one CR, IAC IAC one 255), never more bytes
// than came in; the answers stay bounded; the window and terminal types stay within their
// limits. The door's bytes go out whole with each 255 doubled, in any protocol state.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/line_telnet.h"

namespace {

// The door's data is a subsequence of the client's bytes, a CR standing for CR or a lone LF.
bool data_in_order(const std::string& data, const uint8_t* bytes, size_t size) {
    size_t from = 0;
    for (char c : data) {
        uint8_t want = uint8_t(c);
        while (from < size && !(bytes[from] == want || (want == '\r' && bytes[from] == '\n'))) from++;
        if (from == size) return false;
        from++;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    line_telnet_mode mode = data[0] & 0x80 ? line_telnet_mode::passive : line_telnet_mode::negotiate;
    size_t chunk = size_t(data[0] & 0x3F) + 1;
    const uint8_t* bytes = data + 1;
    size = size - 1;

    line_telnet state;
    std::string to_caller;
    if (!line_telnet_start(state, to_caller, mode)) return 0;
    if (mode == line_telnet_mode::passive && !to_caller.empty()) std::abort();  // asks nothing
    size_t offers = to_caller.size();

    std::string to_door;
    for (size_t at = 0; at < size; at += chunk) {
        int count = int(size - at < chunk ? size - at : chunk);
        size_t before = to_door.size();
        line_telnet_from_caller(state, bytes + at, count, to_door, to_caller);
        if (to_door.size() - before > size_t(count)) std::abort();
    }
    if (!data_in_order(to_door, bytes, size)) std::abort();
    // An answer is a few bytes per command, and a command at least two bytes long.
    if (to_caller.size() > offers + 8 * size + 64) std::abort();
    if (state.rows < 0 || state.rows > 65535 || state.columns < 0 || state.columns > 65535) std::abort();
    if (state.type_count < 0 || state.type_count > line_telnet_type_count) std::abort();
    for (int i = 0; i < state.type_count; i++) {
        const std::string& name = state.types[i];
        if (name.empty() || name.size() > size_t(line_telnet_type_length)) std::abort();
        for (char c : name)
            if (c < 0x20 || c > 0x7E || (c >= 'A' && c <= 'Z')) std::abort();
    }

    // The door's bytes (here the same input) after whatever the client did.
    std::string sent;
    line_telnet_to_caller(state, bytes, int(size), sent);
    std::string expected;
    for (size_t i = 0; i < size; i++) {
        expected += char(bytes[i]);
        if (bytes[i] == 0xFF) expected += char(0xFF);
    }
    if (sent != expected) std::abort();
    line_telnet_end(state);
    return 0;
}
