// The sysop terminal's key sequences as one const table of PC keys, the lookup that answers
// found, partial or none, and the decoder that settles a partial sequence after its time-out.
#include "platform/host_keys.h"

#include "platform/cp437.h"

namespace {

constexpr char key_esc = 27;

constexpr host_pc_key ext(uint8_t scan) { return host_pc_key{host_pc_kind::extended, scan}; }
constexpr host_pc_key plain(uint8_t code) { return host_pc_key{host_pc_kind::plain, code}; }

struct key_row {
    std::string_view sequence;
    host_pc_key key;
};

// The keys of xterm-type, VT100/VT220, rxvt, screen and Linux console terminals, in normal and
// application cursor mode. F1-F10 are scan codes 3Bh-44h, Shift-F1 to F10 54h-5Dh, F11 85h, F12 86h.
constexpr key_row key_table[] = {
    {"\x1bOP", ext(0x3B)},      {"\x1bOQ", ext(0x3C)},      {"\x1bOR", ext(0x3D)},
    {"\x1bOS", ext(0x3E)},      {"\x1b[11~", ext(0x3B)},    {"\x1b[12~", ext(0x3C)},
    {"\x1b[13~", ext(0x3D)},    {"\x1b[14~", ext(0x3E)},    {"\x1b[15~", ext(0x3F)},
    {"\x1b[17~", ext(0x40)},    {"\x1b[18~", ext(0x41)},    {"\x1b[19~", ext(0x42)},
    {"\x1b[20~", ext(0x43)},    {"\x1b[21~", ext(0x44)},    {"\x1b[23~", ext(0x85)},
    {"\x1b[24~", ext(0x86)},    {"\x1b[[A", ext(0x3B)},     {"\x1b[[B", ext(0x3C)},
    {"\x1b[[C", ext(0x3D)},     {"\x1b[[D", ext(0x3E)},     {"\x1b[[E", ext(0x3F)},
    {"\x1b[1;2P", ext(0x54)},   {"\x1b[1;2Q", ext(0x55)},   {"\x1b[1;2R", ext(0x56)},
    {"\x1b[1;2S", ext(0x57)},   {"\x1b[15;2~", ext(0x58)},  {"\x1b[17;2~", ext(0x59)},
    {"\x1b[18;2~", ext(0x5A)},  {"\x1b[19;2~", ext(0x5B)},  {"\x1b[20;2~", ext(0x5C)},
    {"\x1b[21;2~", ext(0x5D)},
    {"\x1b[A", ext(0x48)},      {"\x1b[B", ext(0x50)},      {"\x1b[C", ext(0x4D)},
    {"\x1b[D", ext(0x4B)},      {"\x1bOA", ext(0x48)},      {"\x1bOB", ext(0x50)},
    {"\x1bOC", ext(0x4D)},      {"\x1bOD", ext(0x4B)},
    {"\x1b[H", ext(0x47)},      {"\x1bOH", ext(0x47)},      {"\x1b[1~", ext(0x47)},
    {"\x1b[7~", ext(0x47)},     {"\x1b[F", ext(0x4F)},      {"\x1bOF", ext(0x4F)},
    {"\x1b[4~", ext(0x4F)},     {"\x1b[8~", ext(0x4F)},     {"\x1b[5~", ext(0x49)},
    {"\x1b[6~", ext(0x51)},     {"\x1b[2~", ext(0x52)},     {"\x1b[3~", ext(0x53)},
    {"\x1b[E", ext(0x4C)},      {"\x1bOE", ext(0x4C)},      {"\x1b[G", ext(0x4C)},
    {"\x1b[Z", ext(0x0F)},      {"\x1bOM", plain(13)},
};

// Alt with a letter: the PC scan code of the letter's key.
constexpr uint8_t alt_letter_scan[26] = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
};

bool is_final(uint8_t c) { return c >= 0x40 && c <= 0x7E; }
bool is_parameter_or_intermediate(uint8_t c) { return c >= 0x20 && c <= 0x3F; }

// Any other ESC [ sequence (a modified key the PC has not): whole, partial or broken.
host_key_match match_control_sequence(std::string_view bytes) {
    if (!bytes.starts_with("\x1b[")) return host_key_match::none;
    for (size_t i = 2; i < bytes.size(); i++) {
        uint8_t c = uint8_t(bytes[i]);
        if (is_final(c)) return i + 1 == bytes.size() ? host_key_match::found : host_key_match::none;
        if (!is_parameter_or_intermediate(c)) return host_key_match::none;
    }
    return host_key_match::partial;
}

void emit(host_key_output& out, host_pc_key key) {
    if (key.kind == host_pc_kind::none || out.count == host_key_output_max) return;
    out.keys[out.count++] = key;
}

// A character typed outside a sequence: Backspace sends DEL on most terminals; a character
// beyond ASCII is its code page 437 byte, or nothing where the PC has no such glyph.
void emit_character(host_key_output& out, char32_t c) {
    if (c == 127) return emit(out, plain(8));
    if (c < 128) return emit(out, plain(uint8_t(c)));
    int glyph = unicode_to_cp437(c);
    if (glyph > 0) emit(out, plain(uint8_t(glyph)));
}

host_pc_key alt_key(char c) {
    if (c >= 'a' && c <= 'z') return ext(alt_letter_scan[c - 'a']);
    if (c >= 'A' && c <= 'Z') return ext(alt_letter_scan[c - 'A']);
    if (c >= '1' && c <= '9') return ext(uint8_t(0x78 + c - '1'));
    if (c == '0') return ext(0x81);
    return host_pc_key{};
}

}  // namespace

host_key_match host_key_lookup(std::string_view bytes, host_pc_key& key) {
    for (const key_row& row : key_table)
        if (row.sequence == bytes) {
            key = row.key;
            return host_key_match::found;
        }
    // A longer sequence may still come: wait for it.
    for (const key_row& row : key_table)
        if (row.sequence.size() > bytes.size() && row.sequence.starts_with(bytes)) return host_key_match::partial;
    key = host_pc_key{};
    return match_control_sequence(bytes);
}

void host_keys_feed(host_key_decoder& d, char32_t c, int64_t now_ms, host_key_output& out) {
    if (d.pending_count == 0) {
        if (c != char32_t(key_esc)) return emit_character(out, c);
        d.pending[0] = key_esc;
        d.pending_count = 1;
        d.started_ms = now_ms;
        d.overlong = false;
        return;
    }
    // Sequences are ASCII: anything else ends the one pending, and is typed on its own.
    if (c >= 128) {
        host_keys_settle(d, out);
        return host_keys_feed(d, c, now_ms, out);
    }
    // Past the limit only parameter bytes can have come: each new byte takes the last slot,
    // which leaves the lookup's answer as it would be for the whole sequence.
    if (d.pending_count == host_key_sequence_max) {
        d.overlong = true;
        d.pending_count--;
    }
    d.pending[d.pending_count++] = char(c);
    host_pc_key key;
    host_key_match match = host_key_lookup(std::string_view(d.pending, size_t(d.pending_count)), key);
    if (match == host_key_match::partial) return;
    if (match == host_key_match::found) {
        d.pending_count = 0;
        return emit(out, key);
    }
    if (d.overlong) {
        // The overlong sequence is dropped; the character that broke it is still a key.
        d.pending_count = 0;
        return host_keys_feed(d, c, now_ms, out);
    }
    host_keys_settle(d, out);
}

int host_keys_time_left(const host_key_decoder& d, int64_t now_ms) {
    if (d.pending_count == 0) return -1;
    int64_t left = d.started_ms + host_key_timeout_ms - now_ms;
    return left > 0 ? int(left) : 0;
}

void host_keys_settle(host_key_decoder& d, host_key_output& out) {
    if (d.pending_count == 0) return;
    char bytes[host_key_sequence_max];
    int count = d.pending_count;
    for (int i = 0; i < count; i++) bytes[i] = d.pending[i];
    int64_t started = d.started_ms;
    d.pending_count = 0;
    if (d.overlong) return;  // cut off by the time-out: dropped whole
    int next = 1;
    host_pc_key alt = count > 1 ? alt_key(bytes[1]) : host_pc_key{};
    if (alt.kind != host_pc_kind::none) {
        emit(out, alt);
        next = 2;
    } else {
        emit(out, plain(uint8_t(key_esc)));
    }
    // What followed is typed keys again; an ESC among them starts a new sequence.
    for (int i = next; i < count; i++) host_keys_feed(d, char32_t(uint8_t(bytes[i])), started, out);
}
