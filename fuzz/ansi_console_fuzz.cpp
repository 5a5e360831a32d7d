// Fuzzes the local console's ANSI interpreter and screen writer: the input written to the
// local screen in pieces (a sequence may span pieces), on a screen of 25 to 50 rows with a
// window chosen by the input.
#include "fuzz/fuzz_world.h"
#include "lintel/terminal/screen_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_world::start_input();
    if (size < 6) return 0;
    local_console_use_rows(25 + data[0] % 26);
    if (data[1] & 1) local_window(1 + data[2] % 80, 1 + data[3] % 50, 1 + data[4] % 80, 1 + data[5] % 50);
    current_screen().monochrome = data[1] & 2;
    direct_video = data[1] & 4;
    size_t piece = 1 + data[1] / 8;
    std::string_view text(reinterpret_cast<const char*>(data + 6), size - 6);
    fuzz_world::run([&] {
        while (!text.empty()) {
            size_t n = piece < text.size() ? piece : text.size();
            local_write(text.substr(0, n));
            text.remove_prefix(n);
        }
        local_clear_eol();
    });
    return 0;
}
