// Environment strings and the largest free memory block, with test overrides.
#pragma once
#include <cstdint>
#include <string_view>

struct host_env_ops {
    // The variable's value, or nullptr when it is not set.
    const char* (*get)(const char* name);
    // Bytes in the largest block the host would give now (kept to 32 bits).
    int32_t (*max_free_block)();
};
extern host_env_ops host_env;

// Puts back the real table and drops every override.
void reset_host_env();

// The variable's value; empty when it is not set.
std::string_view host_getenv(std::string_view name);
bool host_env_is_set(std::string_view name);
int32_t host_max_free_block();

// Test overrides, seen before the real environment: a value, or unset (value nullptr).
void host_env_override(std::string_view name, const char* value);
// Fixes the reported largest free block (negative: ask the host again).
void host_env_set_max_free_block(int32_t bytes);
