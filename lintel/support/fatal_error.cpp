// The ways onto the fatal-error road (fatal_error, error_exit, cant_open_error, the run-time
// error report); the road itself is control's, registered in support_hooks.
#include "lintel/support/fatal_error.h"

#include "lintel/support/dos_file.h"
#include "lintel/support/message_params.h"
#include "lintel/support/number_text.h"
#include "lintel/support/support_hooks.h"
#include "platform/host_process.h"

namespace {

constexpr int error_exit_text_max = 128;
constexpr int first_fatal_runtime_error = 200;  // below: I/O errors

[[noreturn]] void take_fatal_road(std::string_view text, std::string_view detail) {
    support_hooks.fatal_report(text, detail);
    host_exit(fatal_exit_code);  // no road registered: the program still ends as one
}

}  // namespace

void fatal_error(std::string_view text) { take_fatal_road(text, ""); }

void error_exit(std::string_view text) {
    support_hooks.local_write("\a\a\r\n");
    cstr<error_exit_text_max> cut(text);
    cstr<255> message("Error: ");
    message.append(cut);
    fatal_error(message);
}

void cant_open_error(uint16_t code) {
    param_3 = current_file_name;
    param_5w = code;
    error_exit("[$5W$] Can't open: $3$");
}

cstr<64> runtime_error_text(int error_number, uint64_t address) {
    cstr<64> text("Runtime error: ");
    text.append(int_to_text(int16_t(error_number)));
    text.append(" PC=");
    text.append(word_to_hex(uint16_t(address >> 16)));
    text.append(":");
    text.append(word_to_hex(uint16_t(address)));
    return text;
}

void runtime_error_exit(int error_number, uint64_t address) {
    // Numbers below 200 are I/O errors (DOS, file and device): the report names the file
    // and the operation that failed, as the file layer noted them.
    cstr<100> detail;
    if (address == 0 && error_number < first_fatal_runtime_error) detail = last_file_operation();
    take_fatal_road(runtime_error_text(error_number, address), detail);
}

void install_runtime_error_handler() {
    host_set_runtime_error_handler(runtime_error_exit);
    host_install_signal_handlers();
}
