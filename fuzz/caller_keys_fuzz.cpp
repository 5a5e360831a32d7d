// Fuzzes the caller's key table and the decoder that takes key sequences out of the caller's
// bytes: the bytes arrive on the in-memory line in chunks (the time-out passes between them),
// and every key given out must be one of the bytes sent, in order (a sequence is only ever
// removed, nothing invented or moved). The table's lookup must settle for good: once a run of
// bytes from an ESC is a whole sequence or none, no longer run is a partial one.
#include "fuzz/fuzz_world.h"
#include "lintel/terminal/caller_keys.h"

namespace {

void check_lookup_settles(std::string_view bytes) {
    if (bytes.empty() || bytes[0] != '\x1b') return;
    bool settled = false;
    for (size_t n = 1; n <= bytes.size() && n <= 64; n++) {
        key_match m = match_key_sequence(bytes.substr(0, n));
        if (settled && m != key_match::none) std::abort();
        if (m != key_match::partial) settled = true;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_world::start_input();
    if (size < 1) return 0;
    std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    check_lookup_settles(bytes);

    fuzz_world::start_remote_call();
    reset_caller_keys();
    size_t chunk = size_t(data[0] % 24) + 1;
    std::string keys;
    fuzz_world::run([&] {
        for (size_t at = 0; at < bytes.size(); at += chunk) {
            fake_line.carrier = true;
            fake_line.to_door.append(bytes.substr(at, chunk));
            uint8_t key = 0;
            while (read_caller_key(key)) keys.push_back(char(key));
        }
    });
    // Every key is a byte that was sent, in the order sent; 227 (the carrier code) never is.
    size_t from = 0;
    for (char key : keys) {
        if (uint8_t(key) == carrier_lost_code) std::abort();
        size_t found = bytes.find(key, from);
        if (found == std::string_view::npos) std::abort();
        from = found + 1;
    }
    return 0;
}
