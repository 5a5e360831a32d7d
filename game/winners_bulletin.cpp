// The winners bulletin: rz.usr loaded into the player table (the 400 best when the file holds
// more), sorted by points, written as the plain file and the colour file (path + "g"), offered.
#include "game/winners_bulletin.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

#include "game/configuration.h"
#include "game/game_files.h"
#include "game/game_text.h"
#include "lintel/support/caller_record.h"
#include "lintel/support/clock_text.h"
#include "lintel/support/dos_file.h"
#include "lintel/support/inert_text.h"
#include "lintel/support/text_edit.h"
#include "lintel/terminal/colors.h"
#include "lintel/terminal/display_file.h"
#include "lintel/terminal/line_input.h"
#include "lintel/terminal/more_prompt.h"
#include "lintel/terminal/output.h"

player_table_data player_table;

static constexpr char light_shade = char(0xB0);
static constexpr int banner_width = 72;
static constexpr int name_column_width = 24;
static constexpr int name_to_points_gap = 26;
static constexpr int points_width = 9;
static constexpr std::string_view bulletin_top = "\x1b[40m\x1b[2J\x1b[0m";
// The attributes the plain bulletin's first line leaves in force.
static constexpr std::string_view plain_colour = "\x1b[0m";
static constexpr std::string_view no_winners = "Sorry no winners yet!";
// Records read from rz.usr at a time while loading.
static constexpr int load_batch = 64;

void reset_winners_bulletin() {
    for (player_entry& entry : player_table.entries) entry = player_entry();
    player_table.count = 0;
}

// While rz.usr is loaded: the place in the file of every entry of the table and, once the
// table is full, its entries as a heap with the weakest on top (the fewest points; among equal
// points the latest in the file), so that a record costs one comparison and a replacement a
// few steps of the heap instead of a scan of the 400.
struct table_loading {
    int32_t place[player_table_capacity + 1];
    int16_t heap[player_table_capacity];
    int32_t records_seen = 0;
};

static bool weaker(const table_loading& loading, int16_t a, int16_t b) {
    int32_t points_a = player_table.entries[a].points, points_b = player_table.entries[b].points;
    return points_a < points_b || (points_a == points_b && loading.place[a] > loading.place[b]);
}

// Keeps the table to the callers with the most points: when it is full, a record with more
// points than the weakest entry takes its slot.
static void take_into_table(const player_entry& entry, table_loading& loading) {
    auto weakest_on_top = [&](int16_t a, int16_t b) { return weaker(loading, b, a); };
    int32_t place = loading.records_seen++;
    if (player_table.count < player_table_capacity) {
        player_table.entries[++player_table.count] = entry;
        loading.place[player_table.count] = place;
        if (player_table.count == player_table_capacity) {
            for (int i = 0; i < player_table_capacity; i++) loading.heap[i] = int16_t(i + 1);
            std::make_heap(loading.heap, loading.heap + player_table_capacity, weakest_on_top);
        }
        return;
    }
    int16_t weakest = loading.heap[0];
    if (entry.points <= player_table.entries[weakest].points) return;
    std::pop_heap(loading.heap, loading.heap + player_table_capacity, weakest_on_top);
    player_table.entries[weakest] = entry;
    loading.place[weakest] = place;
    std::push_heap(loading.heap, loading.heap + player_table_capacity, weakest_on_top);
}

// Puts the table's entries back in file order, so that the sort that follows keeps ties in
// file order.
static void put_in_file_order(const table_loading& loading) {
    std::vector<int16_t> order;
    for (int16_t i = 1; i <= player_table.count; i++) order.push_back(i);
    std::sort(order.begin(), order.end(), [&](int16_t a, int16_t b) { return loading.place[a] < loading.place[b]; });
    std::vector<player_entry> in_order;
    for (int16_t i : order) in_order.push_back(player_table.entries[i]);
    for (size_t k = 0; k < in_order.size(); k++) player_table.entries[k + 1] = in_order[k];
}

static void load_player_table() {
    reset_winners_bulletin();
    table_loading loading;
    int16_t handle = dos_open(player_file_name, dos_mode_read_write);
    if (handle == -1) game_io_error(dos_last_error ? dos_last_error : 2);
    dos_lock_file(handle);  // no record is read half-written by another node
    uint8_t batch[load_batch * player_record_size];
    for (;;) {
        int32_t got = dos_read(handle, batch, sizeof batch);
        if (got < 0) game_io_error(io_error_read);
        int whole = int(got / player_record_size);
        for (int i = 0; i < whole; i++) {
            player_entry entry;
            decode_player(batch + i * player_record_size, entry);
            take_into_table(entry, loading);
        }
        if (got < int32_t(sizeof batch)) break;
    }
    dos_unlock_file(handle);
    dos_close(handle);
    put_in_file_order(loading);
}

void sort_players() {
    if (caller.end_of_call) return;
    clear_screen();
    for (int i = 0; i < 6; i++) put_newline();
    put_centred_line("$GREEN$", "Hang on a second or two!!!");
    int n = player_table.count;
    bool exchanged;
    do {
        exchanged = false;
        for (int i = 1; i <= n - 1; i++) {
            if (player_table.entries[i].points < player_table.entries[i + 1].points) {
                player_entry held = player_table.entries[i];
                player_table.entries[i] = player_table.entries[i + 1];
                player_table.entries[i + 1] = held;
                exchanged = true;
            }
        }
        if (n > 1) n--;
    } while (exchanged);
}

static std::string repeated(char c, int count) { return std::string(size_t(count), c); }

// A name goes in with its control characters blanked, and after each of its @ and $ that
// would open a code the colour already in force on the line: every caller who views the
// bulletin receives its bytes, and the BBS and the kit read it as a display file, so the
// name must show as typed and act as nothing.
static std::string entry_line(const player_entry& entry, std::string_view colour_in_force) {
    std::string name = blank_controls(entry.name.view());
    name.resize(name_column_width, ' ');
    std::string line = inert_on_display(name, colour_in_force);
    line += repeated(' ', name_to_points_gap);
    char digits[16];
    auto result = std::to_chars(digits, digits + sizeof digits, entry.points);
    int length = int(result.ptr - digits);
    if (length < points_width) line += repeated(' ', points_width - length);
    line.append(digits, size_t(length));
    return line;
}

// Puts the bulletin in place of the old one (written beside it and renamed), so that a
// failure leaves the previous bulletin whole; the failure ends the door.
static void replace_bulletin(std::string_view name, const std::string& bytes) {
    uint16_t asked = 0;
    switch (dos_replace_file(name, bytes, &asked)) {
    case replace_done: return;
    case replace_not_created: game_io_error(dos_last_error ? dos_last_error : 5);
    default: game_io_error(io_error_write);
    }
}

void write_bulletin() {
    load_player_table();
    sort_players();

    std::string plain, colour;
    auto plain_line = [&](const std::string& text) { plain += text + "\r\n"; };
    auto colour_line = [&](const std::string& text) { colour += text + "\r\n"; };
    auto both = [&](std::string_view colour_prefix, const std::string& text) {
        plain_line(text);
        colour_line(std::string(colour_prefix) + text);
    };
    std::string c2(ansi_color(2).view()), c3(ansi_color(3).view()), c5(ansi_color(5).view()),
        c6(ansi_color(6).view()), c7(ansi_color(7).view());

    both("", std::string(bulletin_top));
    both(c3, "Date: " + std::string(date_text().view()) + repeated(' ', 47) + "Time: " +
                 std::string(time_text().view()));
    std::string shade_row = repeated(light_shade, banner_width);
    std::string shade_end = repeated(light_shade, 2);
    both(c5, shade_row);
    plain_line(shade_end + repeated(' ', 29) + "Rhymaze" + repeated(' ', 32) + shade_end);
    colour_line(c5 + shade_end + repeated(' ', 28) + c6 + "Rhymaze " + c5 + repeated(' ', 32) + shade_end);
    both(c5, shade_row);
    std::string header = "     User Name" + repeated(' ', 40) + "Points";
    plain_line(header + "  ");
    colour_line(c7 + header + "   ");

    int64_t total = 0;
    for (int i = 1; i <= player_table.count; i++) {
        const player_entry& entry = player_table.entries[i];
        if (entry.name.empty()) continue;
        total += entry.points;
        plain_line(entry_line(entry, plain_colour));
        colour_line(c2 + entry_line(entry, c2));
    }
    if (total == 0) both(c7, std::string(no_winners));

    cstr<255> colour_path(game_settings.bulletin_path);
    colour_path.append_char('g');
    // Doors on other nodes rewrite the same bulletin: they take turns on rz.usr's lock, so
    // that no two write the same new file at once.
    int16_t turns = dos_open(player_file_name, dos_mode_read_write);
    if (turns != -1) dos_lock_file(turns);
    replace_bulletin(game_settings.bulletin_path, plain);
    replace_bulletin(colour_path, colour);
    if (turns != -1) {
        dos_unlock_file(turns);
        dos_close(turns);
    }
}

void show_winners() {
    clear_screen();
    write_bulletin();
    for (int i = 0; i < 3; i++) put_newline();
    put_macro_text("$GREEN$Do you want to see the list of winners? (Y/n)  ");
    cstr<255> answer;
    read_line(answer, 1);
    if (upper_text(answer) == "N") return;
    display_file(game_settings.bulletin_path);
    pause_for_enter();
}
