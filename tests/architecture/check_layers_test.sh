#!/usr/bin/env bash
# scripts/check-layers on small trees: each case lays out a few files with their includes,
# then wants the check's exit code and, for a break, a line of its report.
set -u
check=${1:?usage: check_layers_test.sh path/to/check-layers}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# case_tree number want_exit want_line file:include[,include...] ...
case_tree() {
    local number=$1 want_exit=$2 want_line=$3 tree=$work/$1 spec file list name
    shift 3
    mkdir -p "$tree"
    for spec in "$@"; do
        file=${spec%%:*}
        list=${spec#*:}
        mkdir -p "$tree/$(dirname "$file")"
        : >"$tree/$file"
        IFS=, read -ra names <<<"$list"
        for name in "${names[@]}"; do
            [[ -n $name ]] && echo "#include \"$name\"" >>"$tree/$file"
        done
    done
    # Every header named exists, so that it counts as the project's own.
    for spec in "$@"; do
        IFS=, read -ra names <<<"${spec#*:}"
        for name in "${names[@]}"; do
            [[ -n $name && ! -e $tree/$name ]] && mkdir -p "$tree/$(dirname "$name")" && : >"$tree/$name"
        done
    done
    local out got
    out=$(bash "$check" "$tree" 2>&1)
    got=$?
    if [[ $got != "$want_exit" ]] || [[ -n $want_line && $out != *"$want_line"* ]]; then
        echo "case $number: wanted exit $want_exit and \"$want_line\", got exit $got:"
        echo "$out"
        failures=$((failures + 1))
    fi
}

case_tree 1 0 "" lintel/a.cpp:lintel/a.h,platform/p.h game/g.cpp:game/g.h,lintel/a.h \
    tools/rzqtool/q.cpp:game/g.h,platform/p.h tools/rzdrop/d.cpp:lintel/support/pcboard_layout.h
case_tree 2 1 "game/g.cpp: reaches platform/p.h (game/g.cpp -> lintel/a.h -> platform/p.h): game/" \
    game/g.cpp:lintel/a.h lintel/a.h:platform/p.h
case_tree 3 1 "platform/p.cpp: reaches lintel/k.h" platform/p.cpp:platform/p.h,lintel/k.h
case_tree 4 1 "lintel/k.cpp: reaches game/g.h" lintel/k.cpp:lintel/k.h lintel/k.h:game/g.h
case_tree 5 1 "game/g.cpp: reaches tools/common/t.h" game/g.cpp:tools/common/t.h
case_tree 6 1 "tools/rzqtool/q.cpp: reaches lintel/support/pcboard_layout.h" \
    tools/rzqtool/q.cpp:lintel/support/pcboard_layout.h
case_tree 7 1 "tools/rzdrop/d.cpp: reaches lintel/support/caller_record.h" \
    tools/rzdrop/d.cpp:lintel/support/caller_record.h
case_tree 7b 1 "tools/rzdrop/d.cpp: reaches lintel/control/kit_startup.h" \
    tools/rzdrop/d.cpp:lintel/control/kit_startup.h
case_tree 7c 1 "tools/rzdrop/d.cpp: reaches lintel/terminal/caller_log.h" \
    tools/rzdrop/d.cpp:lintel/terminal/caller_log.h
case_tree 8 1 "tools/rzdrop/d.cpp: reaches lintel/support/caller_record.h (tools/rzdrop/d.cpp -> game/f.h" \
    tools/rzdrop/d.cpp:game/f.h game/f.h:lintel/support/caller_record.h
case_tree 9 1 "serial-line header" tools/rzconfig/c.cpp:lintel/serial/com_driver.h
case_tree 10 1 "console header" tools/rzconfig/c.cpp:tools/rzconfig/c.h tools/rzconfig/c.h:platform/host_console.h
case_tree 11 0 "" game/tests/t.cpp:platform/fake.h tools/rzdrop/tests/t.cpp:lintel/serial/com_driver.h
# Only rzdrop's name prompt opens the caller's line.
case_tree 12 0 "" tools/rzdrop/drop_ask_name.cpp:platform/host_line.h
case_tree 13 1 "serial-line header" tools/rzdrop/d.cpp:platform/host_line.h
# The kit's folders: support, the leaf, includes no folder above it, directly or through
# one of its own headers; the folders above include support freely.
case_tree 14 0 "" lintel/support/s.cpp:lintel/support/s.h,platform/p.h \
    lintel/terminal/t.cpp:lintel/support/s.h lintel/control/c.cpp:lintel/terminal/t.h
case_tree 15 1 "lintel/support/s.cpp: reaches lintel/terminal/t.h (lintel/support/s.cpp -> lintel/support/s.h -> lintel/terminal/t.h): lintel/support/ includes only" \
    lintel/support/s.cpp:lintel/support/s.h lintel/support/s.h:lintel/terminal/t.h
case_tree 16 1 "lintel/support/s.cpp: reaches lintel/control/c.h" lintel/support/s.cpp:lintel/control/c.h
# The serial line, next up, includes support but nothing above itself.
case_tree 17 0 "" lintel/serial/l.cpp:lintel/serial/l.h,lintel/support/s.h
case_tree 18 1 "lintel/serial/l.cpp: reaches lintel/terminal/t.h" lintel/serial/l.cpp:lintel/terminal/t.h
case_tree 19 1 "lintel/support/s.cpp: reaches lintel/serial/l.h" lintel/support/s.cpp:lintel/serial/l.h
# The terminal, above the line, includes it and support, but neither control nor console.
case_tree 20 0 "" lintel/terminal/t.cpp:lintel/serial/l.h,lintel/support/s.h
case_tree 21 1 "lintel/terminal/t.cpp: reaches lintel/console/c.h" lintel/terminal/t.cpp:lintel/console/c.h
# The console includes no control header; control, the top, includes every folder.
case_tree 22 1 "lintel/console/c.cpp: reaches lintel/control/k.h" lintel/console/c.cpp:lintel/control/k.h
case_tree 23 0 "" lintel/control/k.cpp:lintel/console/c.h,lintel/terminal/t.h,lintel/serial/l.h
# A folder outside the order counts as above every folder in it.
case_tree 24 1 "lintel/control/k.cpp: reaches lintel/extra/x.h" lintel/control/k.cpp:lintel/extra/x.h

if ((failures)); then
    echo "$failures case(s) failed"
    exit 1
fi
echo "all cases passed"
