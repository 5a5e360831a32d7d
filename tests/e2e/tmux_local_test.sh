#!/usr/bin/env bash
# A LOCAL run at a real terminal (tmux): the sysop sees the game in colour with the status
# rows at the bottom, F-keys act, F5 shells out and back, and the terminal is normal after.
# Usage: tmux_local_test.sh BIN_DIR SOURCE_DIR
set -euo pipefail
bin=$1
src=$2
command -v tmux >/dev/null || { echo "tmux missing: skipped"; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/rz-tmux.XXXXXX")
sock="rz-e2e-$$"
T=(tmux -L "$sock")
trap '"${T[@]}" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

"$src/demo/make-demo" "$work" >/dev/null
(cd "$work/door" && "$bin/rzqtool" /R >/dev/null)

"${T[@]}" -f /dev/null new-session -d -x 80 -y 25 -s door \
  "cd '$work/door' && env -u LINTEL_COM1 LINTEL_DRIVE_C='$work' LINTEL_CONSOLE=tty '$bin/rzdoor' RZ.CNF 'C:\\PCB' LOCAL; echo DOOR-EXIT=\$?; stty -a | tr ' ;' '\n\n' | grep -x -e icanon -e echo | tr '\n' ' '; echo; sleep 60"

fail() { echo "FAIL: $*"; echo "--- screen ---"; "${T[@]}" capture-pane -p -t door; exit 1; }
screen() { "${T[@]}" capture-pane -p -t door; }
# Waits up to 15 seconds for a text on the screen.
wait_for() {
  for _ in $(seq 1 150); do
    screen | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  fail "no \"$1\" on the screen"
}
keys() { "${T[@]}" send-keys -t door "$@"; }

wait_for "Press (Enter) to continue:"
# The status rows are the last two lines of the pane.
rows=$(screen | tail -n 2)
grep -qF "(Local)" <<<"$rows" || fail "status row 1 lacks the connect speed"
grep -qF "(Home)=Help" <<<"$rows" || fail "status row 2 lacks the help hint"
# The title's version line is drawn in colour.
"${T[@]}" capture-pane -e -p -t door | grep -F "Version 1.9" | grep -q $'\e\[' || fail "no colour on the title"

keys Enter
wait_for "Do you need help?"
keys Enter
wait_for "Enter your first letter"

# Home shows the help layout of the status rows; PgUp goes back to the normal one.
before=$(screen | tail -n 2)
keys Home
for _ in $(seq 1 50); do [ "$(screen | tail -n 2)" != "$before" ] && break; sleep 0.1; done
[ "$(screen | tail -n 2)" != "$before" ] || fail "Home did not change the status rows"

# F5: a shell, left with exit, and the door goes on.
keys F5
wait_for "Type EXIT to return to RZ 1.9"
keys "echo SHELL-RAN-HERE" Enter
wait_for "SHELL-RAN-HERE"
keys "exit" Enter
wait_for "Sysop back from DOS"

# Play to the end: three letters, quit, decline the offers.
for k in f a t; do keys "$k" Enter; sleep 0.2; done
wait_for "G O O D  L U C K !"
keys Enter
wait_for "Q)  >"
keys q Enter
wait_for "Would you like to enter a clue"
keys n Enter
wait_for "list of winners"
keys n Enter
wait_for "leave the Author or Sysop a comment"
keys n Enter
wait_for "Adopt-A-Door"
keys Enter
wait_for "DOOR-EXIT=0"
wait_for "icanon echo"
echo "tmux LOCAL run: passed"
