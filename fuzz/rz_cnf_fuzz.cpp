// Fuzzes RZ.CNF: the input as the sysop's door configuration, read as the door's start does
// (the driver line by the kit, then the eleven lines into the game's settings).
#include "fuzz/fuzz_world.h"
#include "lintel/control/kit_startup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_world::start_input();
    fuzz_world::write_file("RZ.CNF", std::string_view(reinterpret_cast<const char*>(data), size));
    caller.config_path = "RZ.CNF";
    fuzz_world::run([&] {
        read_driver_type();
        read_configuration();
    });
    return 0;
}
