// Fuzzes the READBAS reader: the input after a short script is a configuration-style file,
// read by the script's calls (lines, items, numbers, flags, paths, heap texts, skips) until
// the end of the file.
#include "fuzz/fuzz_world.h"
#include "lintel/support/heap_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_world::start_input();
    if (size < 1) return 0;
    size_t script_length = 1 + data[0] % 16;
    if (size < 1 + script_length) return 0;
    const uint8_t* script = data + 1;
    std::string_view file(reinterpret_cast<const char*>(data + 1 + script_length), size - 1 - script_length);
    fuzz_world::write_file("FUZZ.CNF", file);
    fuzz_world::run([&] {
        if (!readbas_open("FUZZ.CNF")) return;
        cstr<255> text;
        int16_t number = 0;
        bool flag = false;
        char* heap = nullptr;
        for (int step = 0; step < 4096 && !readbas_eof(); step++) {
            uint8_t op = script[size_t(step) % script_length];
            int n = 1 + op / 8;
            switch (op % 8) {
                case 0: readbas_raw_line(text, n); break;
                case 1: readbas_line(text, n); break;
                case 2: readbas_item(text, n); break;
                case 3: readbas_path_item(text); break;
                case 4: readbas_int_item(number); break;
                case 5: readbas_int_line(number); break;
                case 6: readbas_bool_line(flag); break;
                case 7:
                    readbas_heap_line(heap);
                    readbas_skip_lines(op / 64);
                    break;
            }
        }
        free_str(heap);
        readbas_close();
    });
    return 0;
}
