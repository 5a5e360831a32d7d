// The league bulletin: the best players of all boards picked in one pass with a bounded heap
// (memory does not grow with the league), laid out like the winners bulletin.
#include "tools/rzleague/league_bulletin.h"

#include <algorithm>
#include <cstdio>

#include "lintel/support/byte_fields.h"
#include "lintel/support/inert_text.h"
#include "platform/host_clock.h"
#include "platform/host_files.h"
#include "tools/common/tool_files.h"
#include "tools/rzleague/league_files.h"
#include "tools/rzleague/league_store.h"

// rz.usr's record image.
constexpr int usr_record_size = 52;
constexpr int usr_name_offset = 0;
constexpr int usr_date_offset = 33;
constexpr int usr_points_offset = 44;
constexpr int points_per_won_game = 500;

bool read_local_players(std::vector<league_player>& players, std::string& error) {
    players.clear();
    int16_t handle = -1;
    int rc = host_file_open(player_file_path, host_open_read, &handle);
    if (rc == dos_file_not_found) return true;
    // The door's nodes hold this lock while they add or write a record.
    bool locked = !rc && host_file_lock(handle) == dos_ok;
    uint8_t batch[256 * usr_record_size];
    while (!rc) {
        int32_t done = 0;
        rc = host_file_read(handle, batch, sizeof batch, &done);
        for (int i = 0; !rc && i + usr_record_size <= done; i += usr_record_size) {
            league_player p;
            p.name = get_counted<24>(batch + i, usr_name_offset);
            p.last_date = get_counted<8>(batch + i, usr_date_offset);
            p.points = get_i32(batch + i, usr_points_offset);
            p.games_won = p.points / points_per_won_game;
            if (p.points > 0) players.push_back(p);
        }
        if (done < int32_t(sizeof batch)) break;
    }
    if (locked) host_file_unlock(handle);
    if (handle != -1) host_file_close(handle);
    if (rc) error = std::string(player_file_path) + ": " + tool_error_text(rc);
    return !rc;
}

static constexpr char light_shade = char(0xB0);
static constexpr int banner_width = 72;
static constexpr int name_width = 24;
static constexpr int board_width = 26;
static constexpr int points_width = 9;
static constexpr int won_width = 6;
static constexpr std::string_view screen_top = "\x1b[40m\x1b[2J\x1b[0m";
// The attributes the plain bulletin's first line leaves in force.
static constexpr std::string_view plain_colour = "\x1b[0m";
static constexpr std::string_view no_winners = "Sorry no winners yet!";
static constexpr std::string_view green = "\x1b[0;1;32m", yellow = "\x1b[0;1;33m", magenta = "\x1b[0;1;35m",
                                  cyan = "\x1b[0;1;36m", white = "\x1b[0;1;37m";

// Names come from other boards: codes 0-31 and 127 become blanks before a caller sees them.
static std::string shown(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (uint8_t(c) < 32 || uint8_t(c) == 127) c = ' ';
    return out;
}

static std::string padded(std::string_view text, int width) {
    std::string out = shown(text.substr(0, std::min(text.size(), size_t(width))));
    out.resize(size_t(width), ' ');
    return out;
}

static std::string right(std::string_view text, int width) {
    return text.size() >= size_t(width) ? std::string(text) : std::string(size_t(width) - text.size(), ' ') + std::string(text);
}

// Names and boards from other boards are data: after each @ or $ of them that would open a
// code, the colour already in force, so they show as sent and act as nothing.
static std::string entry_line(const bulletin_entry& e, std::string_view colour_in_force) {
    return inert_on_display(padded(e.player.name.view(), name_width), colour_in_force) + "  " +
           inert_on_display(padded(e.board.view(), board_width), colour_in_force) +
           right(std::to_string(e.player.points), points_width) + right(std::to_string(e.player.games_won), won_width);
}

static std::string header_line() {
    return padded("User Name", name_width) + "  " + padded("Board", board_width) + right("Points", points_width) +
           right("Won", won_width);
}

// The title centred between the banner's two shade pairs.
static void title_parts(const league_config& config, std::string& before, std::string& title, std::string& after) {
    title = shown(("Rhymaze League: " + std::string(config.league.view())).substr(0, banner_width - 6));
    int inner = banner_width - 4;
    int left = (inner - int(title.size())) / 2;
    before = std::string(size_t(left), ' ');
    after = std::string(size_t(inner - left - int(title.size())), ' ');
}

static std::string build(const league_config& config, const std::vector<bulletin_entry>& entries,
                         std::string_view date, std::string_view time, bool colour) {
    auto paint = [&](std::string_view c) { return colour ? std::string(c) : std::string(); };
    const std::string end = "\r\n";
    std::string shade(banner_width, light_shade);
    std::string before, title, after;
    title_parts(config, before, title, after);
    std::string out;
    out += std::string(screen_top) + end;
    out += paint(yellow) + "Date: " + std::string(date) + std::string(47, ' ') + "Time: " + std::string(time) + end;
    out += paint(magenta) + shade + end;
    out += paint(magenta) + std::string(2, light_shade) + before + paint(cyan) + title + paint(magenta) + after +
           std::string(2, light_shade) + end;
    out += paint(magenta) + shade + end;
    out += paint(white) + header_line() + end;
    for (const bulletin_entry& e : entries) out += paint(green) + entry_line(e, colour ? green : plain_colour) + end;
    if (entries.empty()) out += paint(white) + std::string(no_winners) + end;
    return out;
}

std::string plain_bulletin(const league_config& config, const std::vector<bulletin_entry>& entries,
                           std::string_view date, std::string_view time) {
    return build(config, entries, date, time, false);
}

std::string colour_bulletin(const league_config& config, const std::vector<bulletin_entry>& entries,
                            std::string_view date, std::string_view time) {
    return build(config, entries, date, time, true);
}

namespace {

// The best players seen so far, at most `limit` of them, as a heap with the weakest on top;
// the order of arrival settles equal points (earlier first), so the list is the same on
// every run over the same files.
struct top_players {
    size_t limit;
    std::vector<std::pair<bulletin_entry, uint64_t>> heap;
    uint64_t arrivals = 0;

    static bool better(const std::pair<bulletin_entry, uint64_t>& a, const std::pair<bulletin_entry, uint64_t>& b) {
        if (a.first.player.points != b.first.player.points) return a.first.player.points > b.first.player.points;
        return a.second < b.second;
    }
    void offer(const league_player& player, const cstr<35>& board) {
        if (player.points <= 0) return;
        std::pair<bulletin_entry, uint64_t> item{{player, board}, arrivals++};
        if (heap.size() < limit) {
            heap.push_back(item);
            std::push_heap(heap.begin(), heap.end(), better);
        } else if (better(item, heap.front())) {
            std::pop_heap(heap.begin(), heap.end(), better);
            heap.back() = item;
            std::push_heap(heap.begin(), heap.end(), better);
        }
    }
    std::vector<bulletin_entry> best_first() {
        std::sort(heap.begin(), heap.end(), better);
        std::vector<bulletin_entry> out;
        for (auto& item : heap) out.push_back(item.first);
        return out;
    }
};

std::string two_digits(int n) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", n % 100);
    return text;
}

void report(const std::string& text) { std::fprintf(stderr, "rzleague: %s\n", text.c_str()); }

}  // namespace

int write_league_bulletin(const league_config& config) {
    top_players top{size_t(config.bulletin_players), {}, 0};
    std::string error;
    std::vector<league_player> local;
    if (!read_local_players(local, error)) {
        report(error + "; bulletins left as they were");
        return 1;
    }
    for (const league_player& p : local) top.offer(p, config.board);
    std::vector<store_section> sections;
    if (!read_store_index(league_data_name, sections, error)) {
        report(error + "; bulletins left as they were");
        return 1;
    }
    if (!sections.empty()) {
        int16_t handle = -1;
        int rc = host_file_open(league_data_name, host_open_read, &handle);
        for (size_t i = 0; !rc && i < sections.size(); i++) {
            // A board taken off the members list is no longer shown.
            const league_member* member = find_member(config, sections[i].address);
            if (!member || sections[i].address == config.address) continue;
            rc = read_section_records(handle, sections[i],
                                      [&](const league_player& p) { top.offer(p, member->board); });
        }
        if (handle != -1) host_file_close(handle);
        if (rc) {
            report(std::string(league_data_name) + ": " + tool_error_text(rc) + "; bulletins left as they were");
            return 1;
        }
    }
    std::vector<bulletin_entry> entries = top.best_first();
    host_date_time now = host_now();
    std::string date = two_digits(now.month) + "-" + two_digits(now.day) + "-" + two_digits(now.year);
    std::string time = two_digits(now.hour) + ":" + two_digits(now.minute);
    std::string colour_path = config.bulletin + "g";
    int rc = tool_replace_file(config.bulletin, plain_bulletin(config, entries, date, time));
    if (!rc) rc = tool_replace_file(colour_path, colour_bulletin(config, entries, date, time));
    if (rc) {
        report(config.bulletin + ": " + tool_error_text(rc) + "; the bulletin not replaced");
        return 1;
    }
    return 0;
}
