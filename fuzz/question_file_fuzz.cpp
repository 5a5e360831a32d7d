// Fuzzes the question file: the input as rhymaze.dat records, drawn by draw_question after
// the question a caller last won, and the same bytes as the lines of a question list.
#include "fuzz/fuzz_world.h"
#include "game/text_lines_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_world::start_input();
    if (size < 4) return 0;
    fuzz_world::start_remote_call();
    player_record.last_won_question = int32_t(get_u32(data, 0));
    std::string_view records(reinterpret_cast<const char*>(data + 4), size - 4);
    fuzz_world::write_file("rhymaze.dat", records);
    fuzz_world::run([&] {
        draw_question();
        for (size_t at = 0; at + question_record_size <= records.size(); at += question_record_size) {
            question_fields q = question_from_image(reinterpret_cast<const uint8_t*>(records.data() + at));
            uint8_t image[question_record_size] = {};
            question_to_image(q, image);
            split_question_line(join_question_line(q));
        }
        for (const cstr<255>& line : split_text_lines(records)) {
            question_fields q = split_question_line(line);
            make_blanks(q.word1);
        }
    });
    return 0;
}
