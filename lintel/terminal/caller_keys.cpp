// The caller's key sequences (ESC [ ... final, ESC O letter and the like) as a const table with
// a found / partial / none lookup and the time-out that settles a partial one.
#include "lintel/terminal/caller_keys.h"

#include "lintel/serial/com_driver.h"
#include "platform/host_clock.h"

namespace {

constexpr uint8_t key_esc = 27;

// What may follow a row's prefix.
enum class sequence_tail : uint8_t {
    final_byte,  // one byte 40h-7Eh
    control,     // parameter bytes 30h-3Fh, intermediate bytes 20h-2Fh, then a final byte
};

struct key_sequence_row {
    std::string_view prefix;
    sequence_tail tail;
};

// The keys of xterm-type, VT100/VT220, ANSI and Linux console terminals. The Linux console's
// F1-F5 (ESC [ [ A ... E) come first: their "[" is a final byte to the control row.
constexpr key_sequence_row key_sequences[] = {
    {"\x1b[[", sequence_tail::final_byte},  // F1-F5 of the Linux console
    {"\x1b[", sequence_tail::control},      // cursor and editing keys, F5-F12, modified keys
    {"\x1bO", sequence_tail::final_byte},   // F1-F4, cursor keys in application mode, keypad
};

bool is_final(uint8_t c) { return c >= 0x40 && c <= 0x7E; }
bool is_parameter_or_intermediate(uint8_t c) { return c >= 0x20 && c <= 0x3F; }

key_match match_tail(sequence_tail tail, std::string_view rest) {
    if (rest.empty()) return key_match::partial;
    if (tail == sequence_tail::final_byte)
        return rest.size() == 1 && is_final(uint8_t(rest[0])) ? key_match::found : key_match::none;
    for (size_t i = 0; i < rest.size(); i++) {
        uint8_t c = uint8_t(rest[i]);
        if (is_final(c)) return i + 1 == rest.size() ? key_match::found : key_match::none;
        if (!is_parameter_or_intermediate(c)) return key_match::none;
    }
    return key_match::partial;
}

key_match match_row(const key_sequence_row& row, std::string_view bytes) {
    if (bytes.size() <= row.prefix.size())
        return row.prefix.starts_with(bytes) ? key_match::partial : key_match::none;
    if (!bytes.starts_with(row.prefix)) return key_match::none;
    return match_tail(row.tail, bytes.substr(row.prefix.size()));
}

// Bytes read after an ESC that turned out to be no sequence, given back as unread: taken
// again before the line's.
uint8_t unread[key_sequence_max];
int unread_count = 0;

void unread_in_front(const uint8_t* bytes, int count) {
    if (count <= 0) return;
    if (unread_count + count > key_sequence_max) count = key_sequence_max - unread_count;
    for (int i = unread_count - 1; i >= 0; i--) unread[i + count] = unread[i];
    for (int i = 0; i < count; i++) unread[i] = bytes[i];
    unread_count += count;
}

// A byte already here: the unread ones first, then the line's without waiting.
bool take_byte(uint8_t& byte) {
    if (unread_count > 0) {
        byte = unread[0];
        for (int i = 1; i < unread_count; i++) unread[i - 1] = unread[i];
        unread_count--;
        return true;
    }
    // A 227 from the line is no key (the carrier code); the byte after it still is.
    while (com_char_ready()) {
        byte = com_read_char();
        if (byte != carrier_lost_code) return true;
    }
    return false;
}

// A byte before the deadline, waiting on the line alone.
bool take_byte_by(uint8_t& byte, int64_t deadline) {
    for (;;) {
        if (take_byte(byte)) return true;
        int64_t left = deadline - host_monotonic_ms();
        if (left <= 0) return false;
        if (!com_wait_char(int32_t(left))) return take_byte(byte);
    }
}

enum class escape_result : uint8_t { lone_esc, sequence_dropped };

// Reads what follows an ESC just taken: a whole sequence, or one cut off by the time-out or
// the length limit, is dropped; bytes that start no sequence are given back as unread.
escape_result settle_escape() {
    uint8_t bytes[key_sequence_max];
    int count = 0;
    bytes[count++] = key_esc;
    int64_t deadline = host_monotonic_ms() + key_sequence_timeout_ms;
    // Past the limit only parameter bytes can have come: each new byte takes the last slot,
    // which leaves the lookup's answer as it would be for the whole sequence.
    bool overlong = false;
    for (;;) {
        uint8_t next = 0;
        if (!take_byte_by(next, deadline))
            return count == 1 ? escape_result::lone_esc : escape_result::sequence_dropped;
        if (count == key_sequence_max) {
            overlong = true;
            count--;
        }
        bytes[count++] = next;
        std::string_view seen(reinterpret_cast<const char*>(bytes), size_t(count));
        key_match match = match_key_sequence(seen);
        if (match == key_match::found) return escape_result::sequence_dropped;
        if (match == key_match::none) {
            // An overlong sequence is dropped; the byte that broke it is still a key.
            if (overlong) {
                unread_in_front(bytes + count - 1, 1);
                return escape_result::sequence_dropped;
            }
            unread_in_front(bytes + 1, count - 1);
            return escape_result::lone_esc;
        }
    }
}

}  // namespace

key_match match_key_sequence(std::string_view bytes) {
    bool found = false;
    for (const key_sequence_row& row : key_sequences) {
        key_match m = match_row(row, bytes);
        // A longer sequence may still come: wait for it (a cut-off one is dropped all the same).
        if (m == key_match::partial) return key_match::partial;
        if (m == key_match::found) found = true;
    }
    return found ? key_match::found : key_match::none;
}

bool read_caller_key(uint8_t& key) {
    uint8_t byte = 0;
    while (take_byte(byte)) {
        if (byte != key_esc || settle_escape() == escape_result::lone_esc) {
            key = byte;
            return true;
        }
    }
    return false;
}

void reset_caller_keys() { unread_count = 0; }
