#!/bin/sh
# No shipped program carries a test fake: the platform's fakes live in the platform_fakes
# library, which only the tests, fuzz targets and benchmarks link. Every program in the bin
# directory is checked. Usage: programs_no_fakes_test.sh <bin dir>
bin=${1:?usage: programs_no_fakes_test.sh <bin dir>}
failed=0
checked=0

for program in "$bin"/*; do
    [ -f "$program" ] && [ -x "$program" ] || continue
    checked=$((checked + 1))
    name=${program##*/}
    symbols=$(nm -C "$program") || { echo "FAIL: nm cannot read $program"; failed=1; continue; }
    found=$(printf '%s\n' "$symbols" | grep -i fake)
    if [ -n "$found" ]; then
        echo "FAIL: $name carries fakes:"
        printf '%s\n' "$found" | sed 's/^/  /'
        failed=1
    else
        echo "ok: $name"
    fi
done
[ -x "$bin/rzdoor" ] || { echo "FAIL: $bin/rzdoor not built"; failed=1; }
[ "$checked" -gt 0 ] || { echo "FAIL: no program in $bin"; failed=1; }
exit $failed
