// Heap texts of exactly length + 1 bytes.
#include "lintel/support/heap_text.h"

#include <cstdlib>
#include <cstring>

#include "lintel/support/counted_string.h"
#include "lintel/support/dos_file.h"
#include "lintel/support/dos_memory.h"
#include "lintel/support/fatal_error.h"

namespace {
constexpr int heap_margin = 100;
constexpr int heap_overflow_error = 203;
}  // namespace

void free_str(char*& text_ptr) {
    if (!text_ptr) return;
    std::free(text_ptr);
    text_ptr = nullptr;
}

void savestr(char*& text_ptr, std::string_view text) {
    cstr<255> copy(text);  // before the old block goes: the text may live in it
    free_str(text_ptr);
    if (dos_max_avail() < copy.size() + heap_margin) {
        cstr<255> line("out of heap, savestr: [");
        line.append(copy);
        line.append("]");
        write_report_line(line);
    }
    char* block = static_cast<char*>(std::malloc(size_t(copy.size()) + 1));
    if (!block) runtime_error_exit(heap_overflow_error, 0);
    block[0] = char(copy.size());
    if (copy.size()) std::memcpy(block + 1, copy.chars, size_t(copy.size()));
    text_ptr = block;
}

void savestr_append(char*& text_ptr, std::string_view text) {
    cstr<255> combined(heap_view(text_ptr));
    cstr<128> tail(text);
    combined.append(tail);
    savestr(text_ptr, combined);
}

std::string_view heap_view(const char* text_ptr) {
    if (!text_ptr) return std::string_view();
    return std::string_view(text_ptr + 1, uint8_t(text_ptr[0]));
}
