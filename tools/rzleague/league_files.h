// What the league's commands share on the host: the lock of the door directory's league
// files, whole reads with a size cap, moving a file aside, league.seq.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// The lock file beside league.dat; every command that reads or replaces league files holds it.
constexpr std::string_view league_lock_name = "league.lck";
constexpr std::string_view league_data_name = "league.dat";
constexpr std::string_view league_sequence_name = "league.seq";
constexpr std::string_view player_file_path = "rz.usr";

struct league_lock {
    int16_t handle = -1;
};
// Waits for the lock (as long as host_file_lock waits); false with the reason in error.
bool take_league_lock(league_lock& lock, std::string& error);
void drop_league_lock(league_lock& lock);

// Reads a whole file of at most max_size bytes; dos_ok, or the DOS error; *too_large is set
// (and nothing read) when the file is larger.
int read_file_capped(std::string_view path, uint32_t max_size, std::string& data, bool* too_large);
// Moves the file into dir (made when missing) under its own name, or with ".1", ".2", ...
// added when that name is taken; the new path in *moved_to. The DOS error code.
int move_into(std::string_view path, std::string_view dir, std::string* moved_to);
// The last file name of a path.
std::string_view file_name_of(std::string_view path);

// The sequence number of this board's last packet (0 when none was sent yet); false when
// league.seq cannot be read or holds no number.
bool read_last_sequence(uint64_t& sequence, std::string& error);
int write_last_sequence(uint64_t sequence);
