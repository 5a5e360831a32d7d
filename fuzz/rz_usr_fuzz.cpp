// Fuzzes rz.usr records: the input after two bytes is the player file; the caller is new or
// the one named in a record the first bytes pick, found, checked against the daily limit and
// saved as a run does.
#include "fuzz/fuzz_world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_world::start_input();
    if (size < 2) return 0;
    fuzz_world::start_remote_call();
    std::string_view file(reinterpret_cast<const char*>(data + 2), size - 2);
    fuzz_world::write_file(player_file_name, file);
    size_t records = file.size() / player_record_size;
    if ((data[0] & 1) && records > 0) {
        player_entry entry;
        decode_player(data + 2 + (data[1] % records) * player_record_size, entry);
        caller.user_name = entry.name;
    }
    game_settings.games_per_day = int16_t(data[0] / 2);
    run_state.run_points = int32_t(data[1]) << 20;
    question_number = int16_t(data[1]);
    fuzz_world::run([&] {
        find_player();
        daily_limit_exceeded();
        save_question_number();
        total_with_run_points();
        save_player();
        uint8_t image[player_record_size];
        encode_player(player_record, image);
    });
    return 0;
}
