// Fuzzes rzdrop's drop-file readers: the first byte picks the layout and how it is read, the
// rest is the file as a host wrote it. Every reader must end with a caller or an error line,
// and every text it keeps must fit its field and hold no control code.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tools/rzdrop/drop_file.h"
#include "tools/rzdrop/drop_text.h"

namespace {

constexpr drop_kind kinds[] = {drop_kind::door32_sys, drop_kind::door_sys, drop_kind::dorinfo_def,
                               drop_kind::pcboard_sys};

void check_text(std::string_view text) {
    for (char c : text)
        if (uint8_t(c) < 32 || c == 127) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    drop_kind kind = kinds[data[0] % 4];
    drop_reading how;
    how.real_name = (data[0] & 4) != 0;
    how.line_given = (data[0] & 8) != 0;
    std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string error;
    if (parse_drop_file(kind, "DOOR32.SYS", text, &error, how)) {
        const drop_caller& c = dropped_caller;
        if (c.full_name.empty()) std::abort();
        check_text(c.full_name.view());
        check_text(c.first_name.view());
        check_text(c.city.view());
        check_text(c.board_name.view());
        check_text(c.sysop_name.view());
    } else if (error.empty()) {
        std::abort();
    }
    // A message naming anything of the file is one line of text for the host's log.
    std::string logged = drop_log_text(error + std::string(text.substr(0, 200)));
    for (char c : logged)
        if (c == '\n' || c == '\r') std::abort();
    return 0;
}
