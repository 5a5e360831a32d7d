// Fuzzes PCBoard's exchange files: the input split into PCBOARD.SYS, PCBOARD.DAT and USERS
// (two length bytes each for the first two), read as the door's start reads them, the
// helpers over their fields, then both records written back.
#include <filesystem>

#include "fuzz/fuzz_world.h"
#include "lintel/control/kit_startup.h"
#include "lintel/control/pcboard_dat.h"
#include "lintel/support/pcboard_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_world::start_input();
    if (size < 4) return 0;
    std::string_view rest(reinterpret_cast<const char*>(data + 4), size - 4);
    std::string_view sys = rest.substr(0, get_u16(data, 0) % 1024);
    rest.remove_prefix(sys.size());
    std::string_view dat = rest.substr(0, get_u16(data, 2));
    rest.remove_prefix(dat.size());
    std::filesystem::create_directories(fuzz_world::scratch() / "PCB");
    fuzz_world::write_file("PCB/PCBOARD.SYS", sys);
    fuzz_world::write_file("PCB/PCBOARD.DAT", dat);
    fuzz_world::write_file("PCB/USERS", rest);

    static char program[] = "rzdoor", config[] = "NONE", system_dir[] = "C:\\PCB";
    static char* argv[] = {program, config, system_dir, nullptr};
    set_command_line(3, argv);
    fuzz_world::run([&] {
        kit_init();
        load_pcboard_sys();
        read_pcboard_dat();
        read_driver_type();
        load_user_record();
        expert_mode();
        download_k_left();
        mbf_bytes_k_text(caller.user_record + 115);
        yymmdd_to_mmddyy(std::string_view(reinterpret_cast<const char*>(caller.user_record + 87), 6));
        save_user_record();
        save_pcboard_sys();
        save_pcboard_sys_logged_off();
    });
    return 0;
}
