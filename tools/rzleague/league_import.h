// rzleague import: every packet in the inbound checked, the newest of each member merged
// into league.dat, what was taken removed from the inbound, what was refused moved to bad/.
#pragma once
#include <string>
#include <string_view>

#include "tools/rzleague/league_config.h"

// Why a packet in hand is refused (packet_ok: it is good), with the details in *why: the
// layout, then the league's name, the sender's membership and the signature.
packet_verdict judge_packet(const league_config& config, std::string_view bytes, packet_header& header,
                            const league_member** member, std::string* why);

// True when the name is one of the league's packets: it ends in .rzl (any case), or in
// .rzl.N as a mailer renames a second file of one name.
bool is_packet_name(std::string_view name);

// The import under the league's lock (the caller holds it). 0 on success, also when packets
// were refused; 1 when league.dat could not be read or replaced (it is left as it was, and so
// is the inbound).
int import_packets(const league_config& config);
