// The league bulletin: the top players of every board (this board's from rz.usr, the
// members' from league.dat) with their board's name, as a plain and a colour display file
// (the configured path, and the path with "g" appended) in the winners bulletin's style.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "tools/rzleague/league_config.h"

// The players of rz.usr who have points, as this board sends them: games won counted from
// the points (500 a won game), the date of the player's last saved run. False when rz.usr
// cannot be read (a missing file is no players).
bool read_local_players(std::vector<league_player>& players, std::string& error);

// A listed player: the record and the board it comes from.
struct bulletin_entry {
    league_player player;
    cstr<35> board;
};
// The two files' bytes for the entries (best first, already cut to the list's length).
std::string plain_bulletin(const league_config& config, const std::vector<bulletin_entry>& entries,
                           std::string_view date, std::string_view time);
std::string colour_bulletin(const league_config& config, const std::vector<bulletin_entry>& entries,
                            std::string_view date, std::string_view time);

// Reads league.dat and rz.usr and replaces both bulletin files; the caller holds the lock.
// 0, or 1 with the reason on standard error (the old bulletins are left whole).
int write_league_bulletin(const league_config& config);
