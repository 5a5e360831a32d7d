// The sysop terminal's keys: a const table of the sequences terminals send for cursor, editing
// and function keys with their PC keys, a found / partial / none lookup, and the decoder that
// turns typed characters into PC keys, settling a partial sequence after a short time-out.
#pragma once
#include <cstdint>
#include <string_view>

// The rest of a sequence must follow its ESC within this long: a terminal sends it in one
// burst; an ESC left alone that long is the Escape key (or Alt with the next key).
constexpr int host_key_timeout_ms = 25;
// Bytes of a sequence kept; a longer one cannot be a key and is dropped whole.
constexpr int host_key_sequence_max = 16;

enum class host_key_match : uint8_t { found, partial, none };

// A PC key: a plain byte, or an extended key (0 followed by its scan code). A sequence that
// is found but has no PC key (Ctrl with a cursor key, say) is dropped: kind none.
enum class host_pc_kind : uint8_t { none, plain, extended };
struct host_pc_key {
    host_pc_kind kind = host_pc_kind::none;
    uint8_t code = 0;
};

// Whether the bytes (starting with ESC) are a whole sequence (key set), the start of one,
// or neither.
host_key_match host_key_lookup(std::string_view bytes, host_pc_key& key);

// The decoder's carried state: the bytes of a sequence not yet settled.
struct host_key_decoder {
    char pending[host_key_sequence_max] = {};
    int pending_count = 0;
    int64_t started_ms = 0;  // when its ESC came
    bool overlong = false;   // past the limit: only parameter bytes have come since
};

// PC keys produced by one step; one character gives at most this many.
constexpr int host_key_output_max = host_key_sequence_max + 1;
struct host_key_output {
    host_pc_key keys[host_key_output_max];
    int count = 0;
};

// Feeds one typed character (Unicode; the terminal's UTF-8 already decoded) at now_ms.
void host_keys_feed(host_key_decoder& decoder, char32_t c, int64_t now_ms, host_key_output& out);
// Milliseconds until the pending sequence's time-out (0 when it has passed), -1 with none.
int host_keys_time_left(const host_key_decoder& decoder, int64_t now_ms);
// Settles the pending sequence as the keys typed (the time-out passed): ESC alone is the
// Escape key, ESC with a letter or digit is that key with Alt.
void host_keys_settle(host_key_decoder& decoder, host_key_output& out);
