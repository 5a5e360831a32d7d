// Fuzzes the macro expander: a text of up to 255 characters expanded in place, with the
// parameter slots filled from the input too.
#include "fuzz/fuzz_world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_world::start_input();
    fuzz_world::start_remote_call();
    std::string_view input(reinterpret_cast<const char*>(data), size);
    // The first bytes fill the numeric slots, the rest is the text; $2$ to $4$ get the
    // text as well, so that expansions nest.
    if (input.size() >= 12) {
        param_5w = get_u16(data, 0);
        param_6w = get_u16(data, 2);
        param_7l = int32_t(get_u32(data, 4));
        for (int i = 0; i < 4; i++) param_8s[i] = data[8 + i];
        for (int i = 0; i < 128; i++) message_header[i] = data[(i + 12) % size];
        input.remove_prefix(12);
    }
    param_2 = input;
    param_3 = input.substr(input.size() / 2);
    param_4 = input.substr(input.size() / 3);
    cstr<255> text(input);
    fuzz_world::run([&] { expand_macros(text); });
    return 0;
}
