#!/usr/bin/env bash
# Runs each exit code that the man pages of rzdoor, rzconfig, rzqtool and rzdrop document,
# and checks that each page's EXIT STATUS section lists exactly the codes run here, so that
# page and program cannot drift apart. (rzleague's page is not in this form.)
# Usage: exit_codes_test.sh BIN_DIR SOURCE_DIR [fast|slow]
#   fast (default): every case but the door's fatal errors, and the pages' check;
#   slow: the door's fatal errors, which wait out the door's 15-second error pause.
set -u
bin=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
part=${3:-fast}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
declare -A covered  # "program code" -> the cases' names

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# case_of PART PROGRAM CODE NAME SETUP INPUT ARGS...: in a fresh door directory made by the
# SETUP function, runs the program with standard input from INPUT (a string; "<eof>" for
# none) and expects CODE. Runs only when PART is this run's part.
case_of() {
  local when=$1 program=$2 code=$3 name=$4 setup=$5 input=$6
  shift 6
  covered["$program $code"]+="$name; "
  [ "$when" = "$part" ] || return 0
  local dir=$work/$program-$code-${name//[^A-Za-z0-9]/_}
  mkdir -p "$dir"
  (cd "$dir" && "$setup") || { fail "$program $code ($name): set-up failed"; return; }
  local got
  if [ "$input" = "<eof>" ]; then
    (cd "$dir/door" && exec "$bin/$program" "$@" </dev/null >"$dir/out" 2>"$dir/err")
  else
    (cd "$dir/door" && printf '%b' "$input" | "$bin/$program" "$@" >"$dir/out" 2>"$dir/err")
  fi
  got=$?
  if [ "$got" -ne "$code" ]; then
    fail "$program $* ($name): exit code $got, documented $code"
    sed 's/^/  | /' "$dir/err" | head -5
  fi
}

# Set-ups: an empty door directory, the demo's door files, the demo board with its questions.
empty_door() { mkdir -p door; }
demo_door() { mkdir -p door && cp "$src"/demo/door/* door/; }
demo_board() {
  "$src/demo/make-demo" "$PWD" >/dev/null && (cd door && "$bin/rzqtool" /R >/dev/null)
}
logged_off_board() {  # the remote caller already logged off by a first call that dropped
  demo_board && (cd door && LINTEL_DRIVE_C=$PWD/.. LINTEL_CONSOLE=none \
    "$bin/rzdoor" RZ.CNF 'C:\PCB\REMOTE' </dev/null >/dev/null 2>&1)
}

# No console: the programs' standard input and output are no terminal here anyway.
export LINTEL_CONSOLE=none

case_of fast rzdoor 0 "--help" empty_door "<eof>" --help
case_of fast rzdoor 0 "--version" empty_door "<eof>" --version
if [ "$part" = fast ]; then
  # A call whose line ends at once: carrier lost, the record saved, a normal end.
  dir=$work/rzdoor-0-call
  mkdir -p "$dir" && (cd "$dir" && demo_board) || fail "rzdoor 0: set-up failed"
  (cd "$dir/door" && LINTEL_DRIVE_C=$dir "$bin/rzdoor" RZ.CNF 'C:\PCB\REMOTE' </dev/null >/dev/null 2>"$dir/err")
  rc=$?
  [ $rc -eq 0 ] || fail "rzdoor (a call whose line ends at once): exit code $rc, documented 0"
  grep -q "Carrier Lost" "$dir/err" || fail "rzdoor: no 'Carrier Lost' line on standard error"
fi
covered["rzdoor 0"]+="a dropped call; "
# Fatal errors wait 15 seconds for a key: run side by side.
if [ "$part" = slow ]; then
  dir=$work/rzdoor-99-short
  mkdir -p "$dir/door"
  (cd "$dir/door" && "$bin/rzdoor" RZ.CNF </dev/null >/dev/null 2>&1; echo $? >"$dir/rc") &
  dir2=$work/rzdoor-99-loggedoff
  mkdir -p "$dir2" && (cd "$dir2" && logged_off_board) || fail "rzdoor 99: set-up failed"
  (cd "$dir2/door" && LINTEL_DRIVE_C=$dir2 "$bin/rzdoor" RZ.CNF 'C:\PCB\REMOTE' </dev/null >/dev/null \
     2>"$dir2/err"; echo $? >"$dir2/rc") &
  wait
  [ "$(cat "$dir/rc")" = 99 ] || fail "rzdoor RZ.CNF (short command line): exit code $(cat "$dir/rc"), documented 99"
  [ -s "$dir/door/\$door.err" ] || fail "rzdoor: the fatal error was not appended to \$door.err"
  [ "$(cat "$dir2/rc")" = 99 ] || fail "rzdoor (caller not logged on): exit code $(cat "$dir2/rc"), documented 99"
  grep -q "Not Logged In" "$dir2/err" || fail "rzdoor: the fatal error is not on standard error"
fi
covered["rzdoor 99"]+="short command line; caller not logged on; "

case_of fast rzconfig 0 "--help" empty_door "<eof>" --help
case_of fast rzconfig 0 "--version" empty_door "<eof>" --version
case_of fast rzconfig 0 "declined" empty_door "\n"
case_of fast rzconfig 0 "written" empty_door "y\n\n\n\n\n\n\n\n\n\n\n\n"
case_of fast rzconfig 1 "input ends" empty_door "<eof>"
case_of fast rzconfig 1 "input ends mid-way" demo_door "y\n\nMy BBS\n"
case_of fast rzconfig 1 "cannot write" empty_door "y\n/nonexistent/dir/RZ.CNF\n"

case_of fast rzqtool 0 "--help" empty_door "<eof>" --help
case_of fast rzqtool 0 "--version" empty_door "<eof>" --version
case_of fast rzqtool 0 "/R" demo_door "<eof>" /R
case_of fast rzqtool 0 "/m without NEWCLUE.TXT" demo_door "<eof>" /m
case_of fast rzqtool 0 "manual entry without rhymaze.dat" empty_door "<eof>"
case_of fast rzqtool 1 "/D without rhymaze.dat" empty_door "<eof>" /D
case_of fast rzqtool 1 "/R without rhymaze.txt" empty_door "<eof>" /R
case_of fast rzqtool 1 "input ends in an entry" demo_board "A clue\nword\n"
case_of fast rzqtool 2 "unknown switch" empty_door "<eof>" /X
case_of fast rzqtool 2 "--help mistyped" empty_door "<eof>" --hlep

# rzdrop: a DOOR32.SYS of a telnet caller on standard I/O (handle -1) beside the demo's door.
drop_file() { printf '%s\r\n' 2 -1 38400 'Demo BBS' 2 'Robin Weaver' 'Robin' 20 60 1 1 >door/DOOR32.SYS; }
drop_door() { demo_door && (cd door && "$bin/rzqtool" /R >/dev/null) && drop_file; }

case_of fast rzdrop 0 "--help" empty_door "<eof>" --help
case_of fast rzdrop 0 "--version" empty_door "<eof>" --version
case_of fast rzdrop 0 "a call whose line ends at once" drop_door "<eof>" DOOR32.SYS RZ.CNF
case_of fast rzdrop 2 "no arguments" empty_door "<eof>"
case_of fast rzdrop 2 "missing drop file" demo_door "<eof>" DOOR32.SYS RZ.CNF
case_of fast rzdrop 3 "--ask-name without an answer" drop_door "<eof>" --ask-name "Your name? " DOOR32.SYS RZ.CNF
# The door's own code is passed on: rzdrop runs the rzdoor beside it, here one that ends as
# on a fatal error at once (the real door would first wait out its 15-second pause).
if [ "$part" = fast ]; then
  dir=$work/rzdrop-99
  mkdir -p "$dir/bin" && (cd "$dir" && drop_door) || fail "rzdrop 99: set-up failed"
  cp "$bin/rzdrop" "$dir/bin/"
  printf '#!/bin/sh\nexit 99\n' >"$dir/bin/rzdoor" && chmod +x "$dir/bin/rzdoor"
  (cd "$dir/door" && "$dir/bin/rzdrop" DOOR32.SYS RZ.CNF </dev/null >/dev/null 2>"$dir/err")
  rc=$?
  [ $rc -eq 99 ] || fail "rzdrop (the door's fatal error): exit code $rc, documented 99"
fi
covered["rzdrop 99"]+="the door's fatal error; "

# Each page's EXIT STATUS lists exactly the codes above.
if [ "$part" = fast ]; then
  for program in rzdoor rzconfig rzqtool rzdrop; do
    page=$src/man/$program.1
    documented=$(awk '/^\.SH /{on = ($0 ~ /EXIT STATUS/); next}
                      on && prev == ".TP" && /^\.B [0-9]+$/ {print $2}
                      {prev = $0}' "$page" | sort -n | tr '\n' ' ')
    run=$(for key in "${!covered[@]}"; do
            [ "${key%% *}" = "$program" ] && echo "${key#* }"
          done | sort -n | tr '\n' ' ')
    [ -n "$documented" ] || fail "$page: no exit codes in EXIT STATUS"
    [ "$documented" = "$run" ] || fail "$program: the page documents exit codes '$documented', the test runs '$run'"
  done
fi

[ $failures -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "exit codes: all as documented ($part)"
