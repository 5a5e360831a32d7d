// Heap texts: a block of exactly length + 1 bytes (the length byte and the characters),
// made by savestr and released by free_str; nullptr when there is none.
#pragma once
#include <string_view>

// Releases the old block and keeps a copy of the text (cut to 255).
void savestr(char*& text_ptr, std::string_view text);
void free_str(char*& text_ptr);
// savestr of the old text followed by the new one (cut to 128).
void savestr_append(char*& text_ptr, std::string_view text);
// The text of a heap text; empty for nullptr.
std::string_view heap_view(const char* text_ptr);
