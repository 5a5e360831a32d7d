// DOS memory blocks: zero-filled allocation that ends the program when memory is short,
// release, and the largest free block.
#pragma once
#include <cstdint>

// Allocates size bytes, zero-filled. When the block cannot be had: the message on the local
// screen and exit code 99 at once (no error log, no close-down).
void dos_getmem_block(void*& pointer, uint32_t size);
template <class T>
void dos_getmem(T*& pointer, uint32_t size) {
    void* block = nullptr;
    dos_getmem_block(block, size);
    pointer = static_cast<T*>(block);
}
// Gives the block back and empties the pointer; nothing for an empty pointer.
void dos_freemem_block(void*& pointer);
template <class T>
void dos_freemem(T*& pointer) {
    void* block = pointer;
    dos_freemem_block(block);
    pointer = nullptr;
}
// Bytes in the largest free block.
int32_t dos_max_avail();
