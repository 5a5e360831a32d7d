// PCBoard's node status file: the node list (Alt-M) and the watch for chat requests
// from callers on other nodes.
#pragma once
#include <cstdint>
#include <string_view>

constexpr int node_record_size = 53;
constexpr int node_records_per_buffer = 20;

// Field offsets and widths of a node record.
enum : int {
    node_status_offset = 0, node_status_width = 2,
    node_number_offset = 2, node_number_width = 2,
    node_caller_offset = 4, node_caller_width = 25,
    node_city_offset = 29, node_city_width = 24,
};

// Requests are announced in one scan per door run: off after the first.
extern bool chat_watch;
// Seconds since midnight of the last scan (plus 86400 after midnight).
extern int32_t last_chat_poll;

// The text shown for a node's status byte.
std::string_view node_status_text(uint8_t status);

void node_status();
void check_chat_request();

void reset_node_status();
