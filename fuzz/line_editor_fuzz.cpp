// Fuzzes the line editor fed keys: the caller's bytes on the in-memory line or the sysop's
// on the in-memory keyboard, several lines read one after the other until the keys run out
// (the caller then hangs up).
#include "fuzz/fuzz_world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_world::start_input();
    if (size < 3) return 0;
    fuzz_world::start_remote_call();
    int max_length = data[0];
    bool echo = data[1] & 1;
    caller.graphics = data[1] & 2;
    caller.system_settings.raw_input = data[1] & 4;
    std::string_view keys(reinterpret_cast<const char*>(data + 2), size - 2);
    if (data[1] & 8) {
        // The host's keyboard always queues an extended key's two bytes together.
        std::string local(keys);
        for (size_t i = 0; i < local.size(); i++)
            if (local[i] == 0 && ++i == local.size()) local.push_back('\x3b');
        host_console_feed_keys(local);
    } else {
        fake_line.to_door.append(keys);
    }
    fuzz_world::run([&] {
        cstr<255> text(keys.substr(0, data[2] % 32));
        for (int lines = 0; lines < 64 && !caller.end_of_call; lines++) {
            edit_line(text, max_length, echo);
            command_line = text;
            while (!command_line.empty()) next_command_word();
            text.clear();
        }
    });
    return 0;
}
