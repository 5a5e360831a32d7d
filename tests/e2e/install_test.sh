#!/usr/bin/env bash
# cmake --install into a temporary prefix: the four programs run from there, the man pages
# format without a warning, and the demo's door files make a working question file.
# Usage: install_test.sh BUILD_DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d "${TMPDIR:-/tmp}/rz-install.XXXXXX")
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
for p in rzdoor rzconfig rzqtool rzdrop rzleague; do
  [ -x "$prefix/bin/$p" ] || fail "$p not installed in bin"
  [ -f "$prefix/share/man/man1/$p.1" ] || fail "no man page for $p"
done

# The man pages: plain roff that formats without a warning.
for page in "$prefix"/share/man/man1/*.1; do
  out=$(groff -z -man -ww "$page" 2>&1) || fail "groff failed on $page"
  [ -z "$out" ] || fail "groff warns on $page: $out"
  if command -v man >/dev/null; then
    out=$(man --warnings -l "$page" 2>&1 >/dev/null) || fail "man failed on $page"
    [ -z "$out" ] || fail "man warns on $page: $out"
  fi
done

# rzdrop without arguments: its usage and exit code 2.
set +e
usage=$(env -i PATH=/usr/bin:/bin "$prefix/bin/rzdrop" 2>&1 >/dev/null)
code=$?
set -e
[ "$code" -eq 2 ] || fail "rzdrop without arguments exited with $code"
case "$usage" in "usage: rzdrop "*) ;; *) fail "rzdrop usage: $usage" ;; esac

work=$prefix/work
cp -r "$prefix/share/rhymaze" "$work"
# rzqtool builds the demo's question file; rzconfig rewrites its configuration from piped answers.
(cd "$work" && "$prefix/bin/rzqtool" /R >/dev/null) || fail "rzqtool /R failed"
[ -s "$work/rhymaze.dat" ] || fail "rzqtool /R wrote no rhymaze.dat"
(cd "$work" && printf 'Bios\n\n\n\n\n\n\n\n\n\n\n\n' | timeout 20 "$prefix/bin/rzconfig" >/dev/null) || fail "rzconfig failed"
[ -f "$work/RZcnf.bak" ] || fail "rzconfig kept no RZcnf.bak"
# rzdrop starts the rzdoor beside it: a caller on standard input who is already gone ends
# the call at once as a dropped call, with exit code 0.
printf '%s\r\n' 0 0 38400 host 1 "Ina Stall" ina 20 30 1 1 > "$work/DOOR32.SYS"
set +e
(cd "$work" && env -i PATH=/usr/bin:/bin LINTEL_COM1=stdio LINTEL_CONSOLE=none TMPDIR="$prefix" \
  timeout 60 "$prefix/bin/rzdrop" DOOR32.SYS RZ.CNF </dev/null >"$prefix/door.out" 2>&1)
code=$?
set -e
[ "$code" -eq 0 ] || { cat "$prefix/door.out"; fail "the door run by rzdrop exited with $code"; }
! ls -d "$prefix"/rzdrop.* >/dev/null 2>&1 || fail "rzdrop left its system directory behind"
for f in RZ.CNF rz.scr rz.hlp adopt.dat rhymaze.txt; do
  [ -f "$prefix/share/rhymaze/$f" ] || fail "demo door file $f not installed"
done
echo "installed and ran from $prefix"
