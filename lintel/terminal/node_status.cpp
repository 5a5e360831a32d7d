// PCBoard's node status file: the list of what every node is doing (Alt-M) and the scan for
// callers on other nodes who ask this node's caller to chat.
#include "lintel/terminal/node_status.h"

#include "lintel/support/buffered_file.h"
#include "lintel/support/byte_fields.h"
#include "lintel/support/caller_record.h"
#include "lintel/support/clock_text.h"
#include "lintel/support/dos_file.h"
#include "lintel/support/heap_text.h"
#include "lintel/support/number_text.h"
#include "lintel/support/text_edit.h"
#include "lintel/terminal/display_file.h"
#include "lintel/terminal/line_input.h"
#include "lintel/terminal/macros.h"
#include "lintel/terminal/more_prompt.h"
#include "lintel/terminal/output.h"

bool chat_watch = true;
int32_t last_chat_poll = 0;

constexpr int32_t seconds_per_day = 86400;

void reset_node_status() {
    chat_watch = true;
    last_chat_poll = 0;
}

struct node_status_entry {
    uint8_t status;
    const char* text;
};
static const node_status_entry node_status_table[] = {
    {' ', "No Caller this Node"},  {'A', "Available for Chat"},  {'D', "Out of Code in Door"},
    {'L', "Auto Logoff Pending"},  {'R', "Chat Request Sent"},   {'U', "Unavailable for Chat"},
    {'T', "Transferring a File"},  {'E', "Entering a Message"},  {'G', "Chatting with Group"},
    {'X', "Drop to DOS Pending"},
};

std::string_view node_status_text(uint8_t status) {
    for (const node_status_entry& e : node_status_table)
        if (e.status == status) return e.text;
    return "Chatting with Node ";
}

static bool open_node_file(buffered_file& file) {
    std::string_view path = heap_view(caller.system_settings.node_file_path);
    // A missing file is silence, not a DOS error report with its pause on every poll.
    if (path.empty() || !dos_exists(path)) return false;
    return !buffered_open(file, path, node_records_per_buffer, node_record_size);  // true = failed
}

static cstr<25> trimmed_field(const uint8_t* record, int offset, int width) {
    cstr<25> text(get_chars(record, offset, width));
    trim_right(text);
    return text;
}

void node_status() {
    buffered_file file;
    if (!open_node_file(file)) return;
    put_newline();
    put_macro_line("Node          Status                     Caller");
    put_line("----   ---------------------   -------------------------");
    uint8_t record[node_record_size];
    while (!buffered_read(file, record)) {
        if (record[node_number_offset] == ' ') continue;
        if (more_check()) continue;  // the rest is read and skipped
        param_2 = get_chars(record, node_number_offset, node_number_width);
        put_macro_text("$RED$ $2$    ");
        cstr<128> status("$GREEN$");
        status.append(fixed_width(node_status_text(record[node_status_offset]), 21));
        put_macro_text(status);
        param_3 = trimmed_field(record, node_caller_offset, node_caller_width);
        put_macro_text("   $CYAN$$3$");
        cstr<25> city = trimmed_field(record, node_city_offset, node_city_width);
        if (!city.empty()) {
            cstr<30> shown(" - ");
            shown.append(city);
            put_text(shown);
        }
        clear_to_eol();
        put_newline();
    }
    buffered_close(file);
}

void check_chat_request() {
    if (!caller.system_settings.network || !chat_watch) return;
    int32_t now = seconds_now();
    if (now < last_chat_poll) now += seconds_per_day;
    // A clock that went back further than a day: poll now rather than never again.
    if (now < last_chat_poll) last_chat_poll = now - caller.system_settings.chat_poll_seconds;
    if (last_chat_poll + caller.system_settings.chat_poll_seconds > now) return;
    last_chat_poll = now;

    buffered_file file;
    if (!open_node_file(file)) return;
    int16_t this_node = text_to_int(heap_view(caller.system_settings.node_name));
    // Without a node number every letter status would read as node 0: nobody calls node 0.
    if (this_node <= 0) {
        buffered_close(file);
        return;
    }
    uint8_t record[node_record_size];
    uint16_t record_number = 0;
    while (!buffered_read(file, record)) {
        record_number++;
        if (record[node_number_offset] == ' ') continue;
        if (text_to_int(get_chars(record, node_status_offset, node_status_width)) != this_node) continue;
        param_3 = trimmed_field(record, node_caller_offset, node_caller_width);
        erase_prompt_line(0);
        param_5w = record_number;
        put_macro_text("$RED$($3$) on node ($5W$) wants to CHAT with you!");
        put_bell();
        put_newline();
        display_file("LNTREQ");
        chat_watch = false;
        force_prompt_redisplay();
    }
    buffered_close(file);
}
