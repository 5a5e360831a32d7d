// DOS memory blocks on the host heap: zero-filled, and the program ends when one cannot
// be had, as DOS programs do.
#include "lintel/support/dos_memory.h"

#include <cstdlib>

#include "lintel/support/counted_string.h"
#include "lintel/support/support_hooks.h"
#include "platform/host_env.h"
#include "platform/host_process.h"

namespace {

// Decimal text of any 64-bit count (the kit's own helpers stop at 8 characters).
cstr<24> count_text(int64_t value) {
    char digits[24];
    int n = 0;
    bool negative = value < 0;
    uint64_t v = negative ? uint64_t(-(value + 1)) + 1 : uint64_t(value);
    do {
        digits[n++] = char('0' + v % 10);
        v /= 10;
    } while (v);
    cstr<24> out;
    if (negative) out.append_char('-');
    while (n) out.append_char(digits[--n]);
    return out;
}

}  // namespace

void dos_getmem_block(void*& pointer, uint32_t size) {
    pointer = nullptr;
    int32_t largest = dos_max_avail();
    if (int64_t(size) <= int64_t(largest)) pointer = std::calloc(size ? size : 1, 1);
    if (pointer) return;
    cstr<128> text("\r\ndos_getmem: Can't allocate ");
    text.append(count_text(size));
    text.append(" bytes.\r\nLargest available block is ");
    text.append(count_text(largest));
    text.append(" bytes.");
    support_hooks.local_write(text);
    host_exit(99);
}

void dos_freemem_block(void*& pointer) {
    if (!pointer) return;
    std::free(pointer);
    pointer = nullptr;
}

int32_t dos_max_avail() { return host_max_free_block(); }
