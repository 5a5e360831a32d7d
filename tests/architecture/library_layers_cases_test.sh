#!/usr/bin/env bash
# library_layers_test.sh on small libraries: each case writes a few sources, builds one static
# library per folder (each linking the ones named after it), and wants the check's exit code
# and, for a break, a line of its report.
# Usage: library_layers_cases_test.sh <c++ compiler> <ar> <nm> <path to library_layers_test.sh>
set -u
usage="usage: library_layers_cases_test.sh <c++> <ar> <nm> <library_layers_test.sh>"
cxx=${1:?$usage}
ar=${2:?$usage}
nm=${3:?$usage}
check=${4:?$usage}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
tree=""

# new_case number: an empty tree. put path text: one file of it.
new_case() { tree=$work/$1; mkdir -p "$tree"; }
put() { mkdir -p "$tree/$(dirname "$1")"; printf '%s\n' "$2" >"$tree/$1"; }

# check_case number want_exit want_line library:linked[,linked...] ...  (linked "-" for none)
check_case() {
    local number=$1 want_exit=$2 want_line=$3 spec name linked source args=()
    shift 3
    for spec in "$@"; do
        name=${spec%%:*}
        linked=${spec#*:}
        for source in "$tree/$name"/*.cpp; do
            "$cxx" -std=c++20 -O0 -I"$tree" -c "$source" -o "${source%.cpp}.o" ||
                { echo "case $number: $source does not compile"; failures=$((failures + 1)); return; }
        done
        rm -f "$tree/lib$name.a"
        "$ar" qc "$tree/lib$name.a" "$tree/$name"/*.o
        args+=("$name" "$tree/lib$name.a" "$name" "$linked")
    done
    local out got
    out=$(bash "$check" "$nm" "$tree" "${args[@]}" 2>&1)
    got=$?
    if [[ $got != "$want_exit" ]] || [[ -n $want_line && $out != *"$want_line"* ]]; then
        echo "case $number: wanted exit $want_exit and \"$want_line\", got exit $got:"
        echo "$out"
        failures=$((failures + 1))
    fi
}

# A header of the lower library used by both: its inline function and template instance are
# weak copies in each library, and its strong procedure is defined below.
shared_low() {
    put low/low.h '#pragma once
int low_count();
inline int low_twice(int n) { return 2 * n + low_count(); }
template <int N> int low_times(int n) { return N * n; }'
    put low/low.cpp '#include "low/low.h"
int low_count() { return low_twice(1) + low_times<3>(1); }'
}

# Upward calls through the lower library's own header and through a declaration in a source.
new_case 1
shared_low
put high/high.h 'int high_value();'
put high/high.cpp '#include "high/high.h"
#include "low/low.h"
#include <cstring>
int high_value() { return low_twice(2) + low_times<3>(2) + int(std::strlen("x")); }'
check_case 1 0 "" low:- high:low
new_case 2
shared_low
put low/up.cpp 'int high_value();
int use_high() { return high_value(); }'
put high/high.cpp 'int high_value() { return 1; }'
check_case 2 1 "FAIL: low needs high_value(), defined in high, which low does not link" low:- high:low
# A lower header promises a procedure or a variable only the library above defines.
new_case 3
shared_low
put low/promise.h 'void set_up(int level);
extern int current_level;'
put high/high.cpp '#include "low/promise.h"
int current_level;
void set_up(int level) { current_level = level; }'
check_case 3 1 "FAIL: low/promise.h (low) declares set_up(int), defined in high, which low does not link" \
    low:- high:low
check_case 3 1 "FAIL: low/promise.h (low) declares current_level, defined in high" low:- high:low
# An overload of a lower name above, declared in the upper header, is its own procedure.
new_case 4
shared_low
put low/put.h 'void put(int n);'
put low/put.cpp '#include "low/put.h"
void put(int) {}'
put high/put_text.h 'void put(const char* text);'
put high/put_text.cpp '#include "high/put_text.h"
#include "low/put.h"
void put(const char*) { put(1); }'
check_case 4 0 "" low:- high:low
# Through a middle library the top reaches the leaf; a library beside it reaches neither.
new_case 5
shared_low
put mid/mid.cpp '#include "low/low.h"
int mid_value() { return low_count(); }'
put top/top.cpp '#include "low/low.h"
int top_value() { return low_count(); }'
put side/side.cpp 'int mid_value();
int side_value() { return mid_value(); }'
check_case 5 0 "" low:- mid:low top:mid
check_case 5 1 "FAIL: side needs mid_value(), defined in mid, which side does not link" \
    low:- mid:low top:mid side:low

if ((failures)); then
    echo "$failures case(s) failed"
    exit 1
fi
echo "all cases passed"
