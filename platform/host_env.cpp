// Environment strings with test overrides, and the largest free memory block.
#include "platform/host_env.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

// Answers environment lookups and the free-memory question from a test override first, and
// otherwise through the replaceable host_env table. Names arrive as string_view, so the lookups
// copy them into a fixed buffer to add the terminating zero that getenv needs. The override slots
// and the fixed block size are shared by the setters and the readers, and reset_host_env clears
// both along with the table. A returned view points into an override slot or at the table's own
// string, so it must not be kept across a change to either.
const char* real_get(const char* name) { return std::getenv(name); }

int32_t real_max_free_block() {
    long pages = ::sysconf(_SC_AVPHYS_PAGES);
    long page_size = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || page_size <= 0) return 0;
    // Multiplied in 64 bits and then capped: 1048576 pages of 4096 bytes make 4294967296, which is
    // reported as 2147483647.
    int64_t bytes = int64_t(pages) * page_size;
    return bytes > INT32_MAX ? INT32_MAX : int32_t(bytes);
}

constexpr host_env_ops real_env_ops = {real_get, real_max_free_block};

// Overrides: a fixed number of name/value pairs is plenty for tests.
constexpr int override_slots = 32;
constexpr int override_name_size = 64;
constexpr int override_value_size = 256;
struct env_override {
    bool used = false;
    bool unset = false;
    char name[override_name_size] = {};
    char value[override_value_size] = {};
};
env_override overrides[override_slots];
int32_t fixed_max_free_block = -1;

env_override* find_override(std::string_view name) {
    for (env_override& o : overrides)
        if (o.used && name == o.name) return &o;
    return nullptr;
}

}  // namespace

host_env_ops host_env = real_env_ops;

void reset_host_env() {
    host_env = real_env_ops;
    for (env_override& o : overrides) o = env_override{};
    fixed_max_free_block = -1;
}

std::string_view host_getenv(std::string_view name) {
    // An override marked unset hides a real variable of the same name.
    if (env_override* o = find_override(name)) return o->unset ? std::string_view() : std::string_view(o->value);
    char key[override_name_size];
    // The longest name that fits beside its zero has 63 characters; a longer one counts as not
    // set.
    if (name.size() >= sizeof key) return std::string_view();
    std::memcpy(key, name.data(), name.size());
    key[name.size()] = 0;
    const char* value = host_env.get(key);
    return value ? std::string_view(value) : std::string_view();
}

bool host_env_is_set(std::string_view name) {
    if (env_override* o = find_override(name)) return !o->unset;
    char key[override_name_size];
    if (name.size() >= sizeof key) return false;
    std::memcpy(key, name.data(), name.size());
    key[name.size()] = 0;
    return host_env.get(key) != nullptr;
}

int32_t host_max_free_block() {
    return fixed_max_free_block >= 0 ? fixed_max_free_block : host_env.max_free_block();
}

void host_env_override(std::string_view name, const char* value) {
    if (name.empty() || name.size() >= size_t(override_name_size)) return;
    env_override* o = find_override(name);
    if (!o) {
        for (env_override& slot : overrides) {
            if (!slot.used) { o = &slot; break; }
        }
        // With all slots taken a new name is dropped silently; names already overridden can still
        // change.
        if (!o) return;
        o->used = true;
        std::memcpy(o->name, name.data(), name.size());
        o->name[name.size()] = 0;
    }
    o->unset = value == nullptr;
    o->value[0] = 0;
    if (value) {
        size_t n = std::strlen(value);
        // Values are cut to 255 bytes to leave room for the zero.
        if (n >= sizeof o->value) n = sizeof o->value - 1;
        std::memcpy(o->value, value, n);
        o->value[n] = 0;
    }
}

void host_env_set_max_free_block(int32_t bytes) { fixed_max_free_block = bytes; }
