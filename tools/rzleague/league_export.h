// rzleague keygen and export: this board's key pair, and its signed score packet put in the
// mailer's outbound as a file attach for every other member.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/rzleague/league_config.h"

// Writes a new key pair: the secret key file (mode 0600, never replaced, never printed) and
// the public key file; prints the public key and the member line for the coordinator.
// 0, or 1 with the reason on standard error.
int make_key_pair(const league_config& config);
// The secret key from its file; false with the reason in error (which never holds the key).
bool load_secret_key(std::string_view path, uint8_t secret_key[league_secret_key_size], std::string& error);

// The players a packet carries: those of rz.usr with points, the best 20000 when there are more.
std::vector<league_player> players_to_send(std::vector<league_player> players);
// The packet's file name: the sender's address and the sequence number, so that packets of
// different boards and of one board's successive runs never share a name in an inbound.
std::string packet_file_name(const ftn_address& sender, uint64_t sequence);
// The flow file's new text: lines naming our earlier packets for this member that are gone
// (sent, or replaced by a newer one) dropped, and the new packet's line (sent, then
// deleted by the mailer: "^path") added unless present.
std::string updated_flow_file(std::string_view old_text, std::string_view member_dir,
                              std::string_view packet_path, bool (*still_there)(std::string_view path));

// The export under the league's lock (the caller holds it). 0, or 1 with the reasons on
// standard error; a member whose node is busy in the mailer is skipped with a note (its
// next run's packet carries newer scores anyway).
int export_packet(const league_config& config);
