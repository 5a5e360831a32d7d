// Fuzzes the sysop terminal's key table and its decoder: characters (bytes, with 0xFE t for a
// pause of t milliseconds and 0xFD a b for a character beyond one byte) fed one at a time.
// A step gives at most one key for each character it settles (those pending and the one fed),
// never a key of kind none; the pending bytes stay within bounds, and nothing is pending once
// settled. The table's
// lookup must settle for good: once a run from an ESC is a whole sequence or none, no longer
// run is found or partial.
#include <cstdlib>
#include <string_view>

#include "platform/host_keys.h"

namespace {

void check_output(const host_key_output& out, int characters) {
    if (out.count < 0 || out.count > characters || out.count > host_key_output_max) std::abort();
    for (int i = 0; i < out.count; i++)
        if (out.keys[i].kind == host_pc_kind::none) std::abort();
}

void check_decoder(const host_key_decoder& d, int64_t now) {
    if (d.pending_count < 0 || d.pending_count > host_key_sequence_max) std::abort();
    int left = host_keys_time_left(d, now);
    if (left < -1 || left > host_key_timeout_ms || (left == -1) != (d.pending_count == 0)) std::abort();
}

void check_lookup_settles(std::string_view bytes) {
    size_t start = bytes.find('\x1b');
    if (start == std::string_view::npos) return;
    bytes.remove_prefix(start);
    bool settled = false;
    for (size_t n = 1; n <= bytes.size() && n <= 64; n++) {
        host_pc_key key;
        host_key_match m = host_key_lookup(bytes.substr(0, n), key);
        if (settled && m != host_key_match::none) std::abort();
        if (m != host_key_match::partial) settled = true;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    check_lookup_settles(std::string_view(reinterpret_cast<const char*>(data), size));

    host_key_decoder decoder;
    int64_t now = 0;
    for (size_t i = 0; i < size; i++) {
        host_key_output out;
        int characters = decoder.pending_count + 1;
        if (data[i] == 0xFE && i + 1 < size) {
            now += data[++i];
            characters--;
            if (host_keys_time_left(decoder, now) == 0) host_keys_settle(decoder, out);
        } else if (data[i] == 0xFD && i + 2 < size) {
            char32_t c = char32_t(data[i + 1]) << 8 | data[i + 2];
            i += 2;
            host_keys_feed(decoder, c, now, out);
        } else {
            host_keys_feed(decoder, char32_t(data[i]), now, out);
        }
        check_output(out, characters);
        check_decoder(decoder, now);
        now += 1;
    }
    // A settled sequence's bytes are typed again, and an ESC among them starts a new one:
    // each round settles a shorter one.
    for (int round = 0; round <= host_key_sequence_max && decoder.pending_count; round++) {
        host_key_output last;
        int characters = decoder.pending_count;
        host_keys_settle(decoder, last);
        check_output(last, characters);
    }
    if (decoder.pending_count != 0 || host_keys_time_left(decoder, now) != -1) std::abort();
    return 0;
}
