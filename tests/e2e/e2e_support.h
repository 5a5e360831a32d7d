// Helpers the end-to-end tests share: answering prompts, readable control bytes, dates as
// the door writes them, and rz.usr records.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "tests/e2e/pty_harness.h"

// Control bytes made readable for failure messages.
inline std::string visible(const std::string& s) {
    std::string o;
    for (unsigned char c : s) {
        if (c == 27) o += "<ESC>";
        else if (c == '\r') o += "<CR>";
        else if (c == '\n') o += "<LF>\n";
        else if (c < 32 || c > 126) {
            char b[8];
            std::snprintf(b, sizeof b, "<%02X>", c);
            o += b;
        } else o += char(c);
    }
    return o;
}

// Today (or days_back days ago) as MM-DD-YY, the door's date text.
inline std::string today_mmddyy(int days_back = 0) {
    std::time_t t = std::time(nullptr) - std::time_t(days_back) * 24 * 3600;
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%02d-%02d-%02d", tm.tm_mon + 1, tm.tm_mday, tm.tm_year % 100);
    return buf;
}

// Answers a prompt: waits for its text, then types the reply and Enter.
inline void answer(pty_process& p, const std::string& prompt, const std::string& reply) {
    ASSERT_TRUE(pty_wait_for(p, prompt)) << "no prompt \"" << prompt << "\"; the door sent:\n"
                                         << visible(p.seen.substr(p.seen.size() > 1500 ? p.seen.size() - 1500 : 0));
    pty_send(p, reply + "\r");
}

// Lines "stem1" to "stemN", each with CR LF.
inline std::string numbered_lines(const std::string& stem, int count) {
    std::string text;
    for (int i = 1; i <= count; i++) text += stem + std::to_string(i) + "\r\n";
    return text;
}

// One 52-byte rz.usr record, as read back from the file.
struct player {
    std::string name, date;
    int32_t runs, reserved, points, last_won;
    int16_t plays_today;
};

inline int32_t get32(const std::string& b, size_t at) {
    uint32_t v = 0;
    for (int k = 3; k >= 0; k--) v = (v << 8) | uint8_t(b[at + size_t(k)]);
    return int32_t(v);
}

inline std::vector<player> read_players(const std::string& path) {
    std::string bytes = read_file(path);
    std::vector<player> out;
    for (size_t at = 0; at + 52 <= bytes.size(); at += 52) {
        player pl;
        pl.name = bytes.substr(at + 1, uint8_t(bytes[at]));
        pl.runs = get32(bytes, at + 25);
        pl.reserved = get32(bytes, at + 29);
        pl.date = bytes.substr(at + 34, uint8_t(bytes[at + 33]));
        pl.plays_today = int16_t(uint8_t(bytes[at + 42]) | (uint8_t(bytes[at + 43]) << 8));
        pl.points = get32(bytes, at + 44);
        pl.last_won = get32(bytes, at + 48);
        out.push_back(pl);
    }
    return out;
}

// The bytes of one rz.usr record, for files a test prepares.
inline std::string player_bytes(const std::string& name, int32_t runs, const std::string& date, int16_t plays,
                                int32_t points, int32_t last_won) {
    std::string r(52, '\0');
    r[0] = char(name.size());
    r.replace(1, name.size(), name);
    auto put32 = [&](size_t at, int32_t v) {
        for (int k = 0; k < 4; k++) r[at + size_t(k)] = char(uint32_t(v) >> (8 * k));
    };
    put32(25, runs);
    r[33] = char(date.size());
    r.replace(34, date.size(), date);
    r[42] = char(plays & 255);
    r[43] = char(plays >> 8);
    put32(44, points);
    put32(48, last_won);
    return r;
}
