// FTN addresses (zone:net/node.point) as the league's config names them, and where a
// BinkleyTerm-style outbound keeps a node's flow file and busy flag.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

struct ftn_address {
    uint16_t zone = 0;
    uint16_t net = 0;
    uint16_t node = 0;
    uint16_t point = 0;
};
inline bool operator==(const ftn_address& a, const ftn_address& b) {
    return a.zone == b.zone && a.net == b.net && a.node == b.node && a.point == b.point;
}

// "zone:net/node", "zone:net/node.point", either with "@domain" (the domain is dropped).
// Zone 1 to 4095 (a BSO zone directory has three hex digits); net, node and point 0 to 65535.
bool parse_ftn_address(std::string_view text, ftn_address& out);
// "1:2/3", or "1:2/3.4" for a point.
std::string ftn_address_text(const ftn_address& a);

// The outbound's path for the node without extension (add ".flo", ".bsy"): the zone's
// directory (the outbound itself for the default zone, else outbound.zzz), the node as
// NNNNnnnn in hex, and for a point the point directory NNNNnnnn.pnt with 0000pppp.
std::string bso_node_path(std::string_view outbound, uint16_t default_zone, const ftn_address& a);
// The directory that bso_node_path's file lies in.
std::string bso_node_directory(std::string_view outbound, uint16_t default_zone, const ftn_address& a);
