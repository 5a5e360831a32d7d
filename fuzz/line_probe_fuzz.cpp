// Fuzzes the auto charset's probe of the caller's line: the caller's bytes, answers and keys
// mixed, arrive in chunks while the clock moves by steps the input chooses, through the open's
// wait and after it. The keys are the caller's bytes in order with answers taken out (all of
// them when no ESC came), never more than came in; at most two answers count.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/line_probe.h"

namespace {

bool in_order(const std::string& keys, const uint8_t* bytes, size_t size) {
    size_t from = 0;
    for (char c : keys) {
        while (from < size && bytes[from] != uint8_t(c)) from++;
        if (from == size) return false;
        from++;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    size_t chunk = size_t(data[0] & 0x3F) + 1;
    int64_t step_ms = data[1] & 0x7F;
    const uint8_t* bytes = data + 2;
    size -= 2;

    line_probe state;
    std::string to_caller, keys;
    int64_t now = 0;
    line_probe_start(state, now, to_caller);
    if (to_caller.empty()) std::abort();
    bool finished = false;
    for (size_t at = 0; at < size; at += chunk, now += step_ms) {
        if (!finished && line_probe_settled(state, now)) {
            line_probe_finish(state, to_caller, keys);
            finished = true;
        }
        int count = int(size - at < chunk ? size - at : chunk);
        size_t before = keys.size();
        if (line_probe_filtering(state, now)) line_probe_from_caller(state, bytes + at, count, now, keys);
        else keys.append(reinterpret_cast<const char*>(bytes + at), size_t(count));
        if (keys.size() - before > size_t(count) + line_probe_sequence_max) std::abort();
    }
    if (!finished) line_probe_finish(state, to_caller, keys);
    if (keys.size() > size || !in_order(keys, bytes, size)) std::abort();
    bool any_esc = false;
    for (size_t i = 0; i < size; i++) any_esc = any_esc || bytes[i] == 0x1B;
    if (!any_esc && keys != std::string(reinterpret_cast<const char*>(bytes), size)) std::abort();
    if (state.answered > 2) std::abort();
    (void)line_probe_utf8(state);
    (void)line_probe_can_moves(state);
    return 0;
}
