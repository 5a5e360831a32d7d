#!/bin/sh
# The sysop tools link none of the door's kit: no serial driver, status line, PCBoard loader
# or sysop console in their symbol tables. Usage: tools_link_test.sh <bin dir>
bin=${1:?usage: tools_link_test.sh <bin dir>}
kit_symbols='(^|[^A-Za-z0-9_])(com_|open_status_line|load_pcboard_sys|sysop_)'
failed=0

check() {
    symbols=$(nm -C "$bin/$1") || { echo "FAIL: nm cannot read $bin/$1"; failed=1; return; }
    found=$(printf '%s\n' "$symbols" | grep -E "$kit_symbols")
    if [ -n "$found" ]; then
        echo "FAIL: $1 links the door's kit:"
        printf '%s\n' "$found" | sed 's/^/  /'
        failed=1
    else
        echo "ok: $1"
    fi
}

for tool in rzconfig rzqtool rzdrop rzleague; do
    if [ -x "$bin/$tool" ]; then check "$tool"; else echo "FAIL: $bin/$tool not built"; failed=1; fi
done
exit $failed
