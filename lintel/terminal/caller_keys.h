// The caller's cursor, editing and function keys: the escape sequences a terminal sends
// for them are taken from the caller's bytes as one key that nothing sees; a lone ESC stays.
#pragma once
#include <cstdint>
#include <string_view>

// A sequence's bytes must all arrive within this long of its ESC; a terminal sends them
// in one burst, a person cannot type them that fast.
constexpr int32_t key_sequence_timeout_ms = 50;
// Bytes of a sequence kept; a longer one cannot be a key and is dropped whole.
constexpr int key_sequence_max = 16;

enum class key_match : uint8_t { found, partial, none };

// Whether the bytes (starting with ESC) are a whole key sequence, the start of one, or neither.
key_match match_key_sequence(std::string_view bytes);

// The next key byte from the caller's line, with key sequences removed: false when no byte
// waits. After an ESC it waits on the line alone, up to the time-out, for the rest.
bool read_caller_key(uint8_t& key);
// Forgets bytes read past an ESC and not yet given out.
void reset_caller_keys();
