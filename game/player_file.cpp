// rz.usr records: find or add the caller, the end-of-run save, the won-question save and the
// daily limit. The whole-file advisory lock is held around find-or-append and every record
// write, so callers added at once on two nodes get their own records.
#include "game/player_file.h"

#include <cstring>

#include "game/configuration.h"
#include "game/game_files.h"
#include "game/question_file.h"
#include "game/run_state.h"
#include "lintel/support/byte_fields.h"
#include "lintel/support/caller_record.h"
#include "lintel/support/clock_text.h"
#include "lintel/support/dos_file.h"

player_entry player_record;
int32_t player_number = 0;

// Records read from rz.usr at a time while searching.
static constexpr int search_batch = 64;

void reset_player_file() {
    player_record = player_entry();
    player_number = 0;
}

void decode_player(const uint8_t* image, player_entry& out) {
    out.name = get_counted<24>(image, player_name_offset);
    out.runs = get_i32(image, player_runs_offset);
    out.reserved = get_i32(image, player_reserved_offset);
    out.date = get_counted<8>(image, player_date_offset);
    out.plays_today = get_i16(image, player_plays_offset);
    out.points = get_i32(image, player_points_offset);
    out.last_won_question = get_i32(image, player_question_offset);
}

void encode_player(const player_entry& entry, uint8_t* image) {
    std::memset(image, 0, player_record_size);
    put_counted<24>(image, player_name_offset, entry.name);
    put_u32(image, player_runs_offset, uint32_t(entry.runs));
    put_u32(image, player_reserved_offset, uint32_t(entry.reserved));
    put_counted<8>(image, player_date_offset, entry.date);
    put_u16(image, player_plays_offset, uint16_t(entry.plays_today));
    put_u32(image, player_points_offset, uint32_t(entry.points));
    put_u32(image, player_question_offset, uint32_t(entry.last_won_question));
}

static int16_t open_or_io_error() {
    int16_t handle = dos_open(player_file_name, dos_mode_read_write);
    if (handle == -1) game_io_error(dos_last_error ? dos_last_error : 2);
    return handle;
}

// Places the handle on the record; false (reported) when the seek failed, and the position
// is then nowhere to write.
static bool seek_player(int16_t handle, int32_t position) {
    return position >= 0 && dos_seek_record(handle, uint32_t(position), player_record_size, dos_from_start);
}

// Writes the record at its position. The lock must be held.
static void write_player_at(int16_t handle, const player_entry& entry, int32_t position) {
    uint8_t image[player_record_size];
    encode_player(entry, image);
    if (!seek_player(handle, position)) game_io_error(dos_last_error ? dos_last_error : 1);
    write_or_fail(handle, image, player_record_size);
}

// Writes the whole in-memory record at player_number under the lock.
static void store_player_record(int16_t handle) {
    dos_lock_file(handle);  // a failure is reported; the write goes ahead as the format allows
    write_player_at(handle, player_record, player_number);
    dos_unlock_file(handle);
    dos_close(handle);
}

// Creates rz.usr with its SYSOP record and opens it again. Nodes arriving at once take turns
// on a creation lock file (removed afterwards) and look for rz.usr again under it, so that no
// node empties a file another has just begun.
// Gives the creation lock file back: removed, then unlocked and closed. Every way out of the
// creation comes here, a failure included, or no later node would ever create rz.usr.
static void release_creation_turn(int16_t turn) {
    if (turn == -1) return;
    dos_delete(player_creation_lock_name);
    dos_unlock_file(turn);
    dos_close(turn);
}

[[noreturn]] static void creation_failed(int16_t turn, int error_number) {
    release_creation_turn(turn);
    game_io_error(error_number);
}

static int16_t create_player_file() {
    int16_t turn = dos_create(player_creation_lock_name);  // empty: a second create loses nothing
    if (turn != -1) dos_lock_file(turn);  // without it, rz.usr's own create reports the failure
    int16_t handle = dos_open(player_file_name, dos_mode_read_write);
    if (handle == -1) {
        // rz.usr appears whole, its SYSOP record in place: written beside and renamed in, so
        // that a node opening it meanwhile never puts its caller ahead of SYSOP.
        player_entry sysop;
        sysop.name = "SYSOP";
        uint8_t image[player_record_size];
        encode_player(sysop, image);
        uint16_t asked = 0;
        replace_outcome outcome = dos_replace_file(
            player_file_name, std::string_view(reinterpret_cast<const char*>(image), sizeof image), &asked);
        if (outcome == replace_not_created) creation_failed(turn, dos_last_error ? dos_last_error : 5);
        if (outcome != replace_done) creation_failed(turn, io_error_write);
        handle = dos_open(player_file_name, dos_mode_read_write);
        if (handle == -1) creation_failed(turn, dos_last_error ? dos_last_error : 2);
    }
    // Once rz.usr exists nobody takes this lock again (a late node finds rz.usr under it).
    release_creation_turn(turn);
    return handle;
}

void find_player() {
    if (caller.user_name.empty()) caller.user_name = "SYSOP";
    player_number = 0;
    cstr<24> name(caller.user_name);

    int16_t handle = dos_open(player_file_name, dos_mode_read_write);
    if (handle == -1) handle = create_player_file();
    dos_lock_file(handle);
    uint8_t batch[search_batch * player_record_size];
    int32_t records = 0;
    for (;;) {
        int32_t got = dos_read(handle, batch, sizeof batch);
        if (got < 0) game_io_error(io_error_read);
        int whole = int(got / player_record_size);
        for (int i = 0; i < whole; i++) {
            player_entry entry;
            decode_player(batch + i * player_record_size, entry);
            if (entry.name == name) {
                player_record = entry;
                player_number = records + i;
                dos_unlock_file(handle);
                dos_close(handle);
                return;
            }
        }
        records += whole;
        if (got < int32_t(sizeof batch)) break;
    }
    // Not found: the caller becomes a new record after the last whole one.
    player_entry fresh;
    fresh.name = name;
    fresh.date = date_text();
    player_record = fresh;
    player_number = records;
    write_player_at(handle, fresh, records);
    dos_unlock_file(handle);
    dos_close(handle);
}

int32_t total_with_run_points() {
    return int32_t(uint32_t(player_record.points) + uint32_t(run_state.run_points));
}

void save_player() {
    int16_t handle = open_or_io_error();
    player_record.name = cstr<24>(caller.user_name);
    player_record.runs = int32_t(uint32_t(player_record.runs) + 1u);  // wraps as the field does
    player_record.reserved = 0;
    player_record.points = total_with_run_points();
    player_record.date = date_text();
    store_player_record(handle);
}

void save_question_number() {
    player_record.last_won_question = question_number;
    int16_t handle = dos_open(player_file_name, dos_mode_read_write);
    if (handle == -1) return;  // not reported here: the next save writes it again
    dos_lock_file(handle);
    uint8_t image[player_record_size];
    encode_player(player_record, image);
    if (seek_player(handle, player_number)) dos_write(handle, image, player_record_size);
    dos_unlock_file(handle);
    dos_close(handle);
}

bool daily_limit_exceeded() {
    cstr<8> today = date_text();
    if (!(player_record.date == today)) player_record.plays_today = 0;
    player_record.plays_today++;
    return player_record.plays_today > game_settings.games_per_day;
}
