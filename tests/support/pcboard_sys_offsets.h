// The tests' own copy of the PCBOARD.SYS offsets of the caller's minutes (16-bit integers),
// written from the file's layout rather than taken from the kit, so a wrong offset fails.
#pragma once

namespace test_sys {
constexpr int logon_minute = 52;
constexpr int time_adjustment = 54;
constexpr int time_allowed = 61;
constexpr int conference_add_time = 76;
constexpr int credit_minutes = 78;
constexpr int minutes_left = 109;
}  // namespace test_sys
