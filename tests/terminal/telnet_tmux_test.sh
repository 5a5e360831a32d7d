#!/usr/bin/env bash
# A whole game over scripts/serve from Debian's telnet in a tmux pane (a UTF-8 terminal that
# answers the door's probe itself), read back with capture-pane: every screen drawn from the
# top, box characters as their glyphs, no negotiation byte or probe text on the screen, the
# caller's name and score kept.
# Usage: telnet_tmux_test.sh BIN_DIR SOURCE_DIR
# Exit 0 passed, 1 failed, 77 skipped (telnet, tmux or socat missing).
set -euo pipefail
bin=$1
src=$2
for tool in telnet tmux socat perl; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

# Checks that fail for a known fault of another part: run and reported, not counted.
declare -A pending=()


work=$(mktemp -d "${TMPDIR:-/tmp}/rz-telnet.XXXXXX")
sock="rz-telnet-$$"
T=(tmux -L "$sock" -u)
server=
cleanup() {
  "${T[@]}" kill-server 2>/dev/null || true
  if [ -n "$server" ]; then
    kill -TERM -- "-$server" 2>/dev/null || true
    for _ in $(seq 1 100); do kill -0 -- "-$server" 2>/dev/null || break; sleep 0.1; done
    kill -KILL -- "-$server" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
screen() { "${T[@]}" capture-pane -p -t caller; }
fail_now() {
  echo "FAIL: $*"; echo "--- screen ---"; screen
  echo "--- server ---"; cat "$work/serve.log"; exit 1
}
check() {  # NAME CONDITION-STATUS DETAIL
  local name=$1 ok=$2 detail=$3
  if [ "$ok" = 0 ]; then
    [ -z "${pending[$name]:-}" ] || echo "pending check \"$name\" now passes: enable it"
    return 0
  fi
  if [ -n "${pending[$name]:-}" ]; then
    echo "pending check \"$name\" fails (${pending[$name]}): $detail"
    return 0
  fi
  echo "FAIL: $name: $detail"
  failures=$((failures + 1))
}
# Waits up to 15 seconds for a text on the screen.
wait_for() {
  for _ in $(seq 1 150); do
    screen | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  fail_now "no \"$1\" on the screen"
}
keys() { "${T[@]}" send-keys -t caller "$@"; }
# Every character on the screen is printable ASCII or a shade glyph.
clean_screen() {
  local stray
  stray=$(screen | LC_ALL=C.UTF-8 grep -v -x '[ -~░]*' || true)
  check "no screen shows stray characters" "$([ -z "$stray" ]; echo $?)" "at \"$1\": $stray"
}

port=$(perl -MIO::Socket::INET -e 'print IO::Socket::INET->new(Listen => 1, LocalAddr => "127.0.0.1", LocalPort => 0)->sockport')
# The server in a process group of its own, so that it and every call's door can go at the end.
env -u LINTEL_COM1 TMPDIR="$work" RZ_BIN_DIR="$bin" setsid "$src/scripts/serve" "$port" \
  </dev/null >"$work/serve.log" 2>&1 &
server=$!
for _ in $(seq 1 300); do grep -q "Ctrl-C stops the server" "$work/serve.log" && break; sleep 0.1; done
grep -q "Ctrl-C stops the server" "$work/serve.log" || fail_now "the server did not start"
demo=$(sed -n 's/.*(files in \([^)]*\)).*/\1/p' "$work/serve.log")

LANG=C.UTF-8 "${T[@]}" -f /dev/null new-session -d -x 80 -y 25 -s caller \
  "telnet 127.0.0.1 $port; echo TELNET-EXIT=\$?; sleep 60"

wait_for "Your name (Enter for a guest):"
keys "Tess Tester" Enter
wait_for "Press (Enter) to continue:"
clean_screen "the title"
keys Enter
wait_for "Do you need help?"
keys Enter
wait_for "Enter your first letter"
# The clue screen starts at the top row.
top=$(screen | head -n 1)
check "the clue screen is drawn from the top" \
  "$([ "$top" = "$(printf '%30s' '')Rhymaze Version 1.9" ]; echo $?)" "its first row is \"$top\""
clean_screen "the clue"
for k in f a t; do
  keys "$k" Enter
  sleep 0.2
done
wait_for "G O O D  L U C K !"
keys Enter
wait_for "Q)  >"
keys 2 Enter
wait_for "Enter your guess for Word 2"
keys cat Enter
wait_for "That is correct!"
keys Enter
wait_for "You now have 500 points."
keys Enter
wait_for "Would you like to play again"
keys n Enter
wait_for "Would you like to enter a clue"
keys n Enter
wait_for "list of winners"
keys y Enter
wait_for "Points"
wait_for "Press (Enter) to continue:"
shade=$(printf '░%.0s' $(seq 1 72))
check "box characters are their glyphs" "$(screen | grep -qF -- "$shade"; echo $?)" \
  "no row of 72 shade characters on the winners' screen"
clean_screen "the winners"; [ -z "${RZ_TRACE:-}" ] || screen
keys Enter
wait_for "leave the Author or Sysop a comment"
keys n Enter
wait_for "Adopt-A-Door"
keys Enter
wait_for "TELNET-EXIT="

for _ in $(seq 1 150); do grep -q "left the door" "$work/serve.log" && break; sleep 0.1; done
grep -qE "^serve: node 1 .*left the door with exit code 0$" "$work/serve.log" ||
  fail_now "the door did not end as it should"
# The caller's record (after the file's own first record): the name and 500 points.
record=$(od -An -v -tx1 -j 52 -N 52 "$demo/door/rz.usr" | tr -d ' \n')
want_name=$(printf '%s' "Tess Tester" | od -An -tx1 | tr -d ' \n')
check "nothing typed was lost" "$([ "${record:2:22}" = "$want_name" ] && [ "${record:88:8}" = "f4010000" ]; echo $?)" \
  "rz.usr record 1 is $record"

[ "$failures" -eq 0 ] || fail_now "$failures checks failed"
echo "passed: a whole game from telnet in tmux over scripts/serve"
