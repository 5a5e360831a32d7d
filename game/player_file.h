// rz.usr, the player file: the 52-byte record image, finding or adding the caller, the
// end-of-run save, the won-question save and the daily limit. Every access holds the
// file's advisory lock so that nodes sharing the file never overwrite each other's records.
#pragma once
#include <cstdint>
#include <string_view>

#include "lintel/support/counted_string.h"

constexpr int player_record_size = 52;
constexpr const char* player_file_name = "rz.usr";
// Empty file beside rz.usr whose lock nodes take in turn when rz.usr has to be created.
constexpr const char* player_creation_lock_name = "rz.lck";

// Field offsets of the record image.
constexpr int player_name_offset = 0;        // counted string[24]
constexpr int player_runs_offset = 25;       // 32-bit signed
constexpr int player_reserved_offset = 29;   // 32-bit, written as zero
constexpr int player_date_offset = 33;       // counted string[8], MM-DD-YY
constexpr int player_plays_offset = 42;      // 16-bit signed
constexpr int player_points_offset = 44;     // 32-bit signed
constexpr int player_question_offset = 48;   // 32-bit signed

struct player_entry {
    cstr<24> name;
    int32_t runs = 0;
    int32_t reserved = 0;
    cstr<8> date;
    int16_t plays_today = 0;
    int32_t points = 0;
    int32_t last_won_question = 0;  // 1-based record of rhymaze.dat; 0 before the first win
};

// The caller's record and its 0-based position in rz.usr, from find_player to the end of the run.
extern player_entry player_record;
extern int32_t player_number;

void reset_player_file();

void decode_player(const uint8_t* image, player_entry& out);
void encode_player(const player_entry& entry, uint8_t* image);

// The stored points plus this run's, wrapping as the 32-bit field does (a hand-edited total
// near the limit must not overflow).
int32_t total_with_run_points();

void find_player();
void save_player();
void save_question_number();

// The daily limit on the in-memory record: a new day starts the count again; the count is
// raised by one. True when the run is refused (the count is now above games_per_day).
bool daily_limit_exceeded();
