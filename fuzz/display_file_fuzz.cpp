// Fuzzes display files: the input after a short header is the file, shown in the mode the
// header picks to a caller whose page length, graphics and typed keys (for More prompts and
// help topics) the header gives too.
#include "fuzz/fuzz_world.h"
#include "lintel/terminal/display_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_world::start_input();
    if (size < 3) return 0;
    fuzz_world::start_remote_call();
    uint8_t flags = data[0];
    size_t key_count = data[1] % 16;
    caller.user_record[110] = data[2];  // page length
    if (size < 3 + key_count) return 0;
    caller.graphics = flags & 4;
    fake_line.to_door.assign(reinterpret_cast<const char*>(data + 3), key_count);
    std::string_view file(reinterpret_cast<const char*>(data + 3 + key_count), size - 3 - key_count);
    fuzz_world::write_file("FUZZ", file);
    fuzz_world::run([&] {
        switch (flags % 4) {
            case 0: display_file("FUZZ"); break;
            case 1: display_file("FUZZ", display_mode::macro_lines); break;
            case 2: display_help("FUZZ"); break;
            case 3: display_file("FUZZ", display_mode::help); break;
        }
    });
    return 0;
}
