#!/usr/bin/env bash
# The league end to end with the real mailer: boards on the loopback address, each with its
# own binkd (port, address, session passwords, BSO outbound) and door directory. Board A's
# scores travel to B by binkd; then the faults: a tampered packet, a replay, the same packet
# twice, a transfer cut short, a stranger, a member whose key changed.
# Usage: league_binkd_test.sh BIN_DIR two|three   (exit 77: binkd is not installed)
#        league_binkd_test.sh BIN_DIR game RZ_USR NAME POINTS: A's rz.usr from a real game,
#        carried to B, whose bulletin must list NAME of Board A with POINTS.
set -euo pipefail
bin=$1
mode=${2:-two}
binkd=$(command -v binkd || true)
[ -n "$binkd" ] || [ ! -x /usr/sbin/binkd ] || binkd=/usr/sbin/binkd
[ -n "$binkd" ] || { echo "binkd is not installed: skipped"; exit 77; }
command -v python3 >/dev/null || { echo "FAIL: python3 is needed to write rz.usr and pick ports"; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/rz-league.XXXXXX")
servers=()
cleanup() {
    for pid in "${servers[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${servers[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    for log in "$work"/*/binkd.log; do [ -f "$log" ] && { echo "--- $log"; tail -n 15 "$log"; }; done
    exit 1
}

# A free TCP port on the loopback address.
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'; }

# rz.usr records as the door writes them: name, points (52 bytes each, little-endian).
write_rz_usr() {
    python3 - "$@" <<'PY'
import struct, sys
out = open(sys.argv[1], "wb")
for name, points in zip(sys.argv[2::2], sys.argv[3::2]):
    n = name.encode("cp437")[:24]
    d = b"01-02-27"
    out.write(bytes([len(n)]) + n.ljust(24, b"\0") + struct.pack("<ii", 1, 0) + bytes([len(d)]) + d +
              struct.pack("<hii", 1, int(points), 0))
PY
}

# Board NAME NODE: a door directory, a spool and a port of its own.
declare -A node_of port_of
make_board() {
    local b=$1 node=$2
    node_of[$b]=$node
    port_of[$b]=$(free_port)
    mkdir -p "$work/$b/door" "$work/$b/in" "$work/$b/in-unsecure" "$work/$b/out" "$work/$b/tmp"
    cat >"$work/$b/door/league.cnf" <<CNF
league = Loopback League
board = Board $b
address = 1:1/$node
inbound = $work/$b/in
outbound = $work/$b/out
CNF
    (cd "$work/$b/door" && "$bin/rzleague" keygen >/dev/null) || fail "keygen on $b"
}

# binkd.cfg for board B with node lines for the others; extra lines from $2.
write_binkd_cfg() {
    local b=$1 extra=${2:-}
    {
        echo "domain fidonet $work/$b/out 1"
        echo "address 1:1/${node_of[$b]}@fidonet"
        echo "sysname \"Board $b\""
        echo "sysop \"Sysop $b\""
        echo "location \"Loopback\""
        echo "nodeinfo 115200,TCP,BINKP"
        echo "iport ${port_of[$b]}"
        echo "inbound $work/$b/in"
        echo "inbound-nonsecure $work/$b/in-unsecure"
        echo "temp-inbound $work/$b/tmp"
        echo "log $work/$b/binkd.log"
        echo "loglevel 6"
        echo "conlog 0"
        echo "percents"
        echo "pid-file $work/$b/binkd.pid"
        echo "try 0"
        printf '%s\n' "$extra"
        for other in "${!node_of[@]}"; do
            [ "$other" = "$b" ] && continue
            # One session password per pair of boards, the same on both sides.
            local pair
            pair=$(printf '%s\n' "$b" "$other" | sort | tr -d '\n')
            echo "node 1:1/${node_of[$other]}@fidonet 127.0.0.1:${port_of[$other]} pw-$pair"
        done
    } >"$work/$b/binkd.cfg"
}

# The members list, the same for every board.
members_list() {
    for b in "${!node_of[@]}"; do
        echo "member = 1:1/${node_of[$b]} $(cat "$work/$b/door/league.pub") Board $b"
    done
}
add_members() {
    local list
    list=$(members_list)
    for b in "$@"; do printf '%s\n' "$list" >>"$work/$b/door/league.cnf"; done
}

# Runs the board's binkd as a server in the foreground of a background job, until cleanup.
start_server() {
    local b=$1
    "$binkd" -s "$work/$b/binkd.cfg" >"$work/$b/server.out" 2>&1 &
    servers+=($!)
    for _ in $(seq 1 100); do
        (exec 3<>"/dev/tcp/127.0.0.1/${port_of[$b]}") 2>/dev/null && return 0
        sleep 0.1
    done
    fail "binkd of $b does not listen on ${port_of[$b]}"
}

# Board FROM calls board TO once (one-shot poll), bounded in time.
poll() {
    local from=$1 to=$2
    timeout 60 "$binkd" -p -P "1:1/${node_of[$to]}@fidonet" "$work/$from/binkd.cfg" >>"$work/$from/poll.out" 2>&1 ||
        fail "binkd poll from $from to $to failed"
}

league() {  # BOARD COMMAND: rzleague in the board's door directory; its stderr kept in last.err
    local b=$1; shift
    (cd "$work/$b/door" && timeout 60 "$bin/rzleague" "$@" 2>"$work/$b/last.err") ||
        { cat "$work/$b/last.err"; fail "rzleague $* on $b"; }
}

listing() { tail -n +6 "$work/$1/door/league.blt"; }  # the bulletin after its dated banner
expect_listed() {  # BOARD PLAYER BOARD_NAME POINTS
    grep -qE "^$2 +$3 +$4 " <(listing "$1") || { listing "$1"; fail "$1's bulletin lacks $2 of $3 with $4"; }
}
expect_refused() {  # BOARD REASON
    grep -q "refused: .*$2" "$work/$1/last.err" || { cat "$work/$1/last.err"; fail "$1 did not refuse: $2"; }
    [ -n "$(ls "$work/$1/bad")" ] || fail "nothing kept in $1's bad/"
}
no_league_packets_in() { ! ls "$work/$1/in" | grep -q rzl || fail "packets left in $1's inbound: $(ls "$work/$1/in")"; }

# ---- Boards and their first exchange --------------------------------------------------
make_board A 1
make_board B 2
[ "$mode" = three ] && make_board C 3
boards=("${!node_of[@]}")
add_members "${boards[@]}"
for b in "${boards[@]}"; do write_binkd_cfg "$b"; done
write_rz_usr "$work/A/door/rz.usr" SYSOP 0 "Alice Aardvark" 1500 "Bob of A" 500
[ "$mode" = game ] && cp "$3" "$work/A/door/rz.usr"
write_rz_usr "$work/B/door/rz.usr" SYSOP 0 "Beatrice" 1000
start_server B

league A run
[ -f "$work/A/out/00010002.flo" ] || fail "A's export made no flow file for B"
grep -q '^\^/.*\.rzl$' "$work/A/out/00010002.flo" || fail "A's flow file: $(cat "$work/A/out/00010002.flo")"
cp "$work/A/door/league.out/1-1-2-0/1-1-1-0-1.rzl" "$work/first.rzl"
poll A B
[ ! -s "$work/A/out/00010002.flo" ] || fail "binkd left A's flow file: $(cat "$work/A/out/00010002.flo")"
ls "$work/B/in" | grep -q '^1-1-1-0-1\.rzl$' || fail "A's packet did not reach B's inbound: $(ls "$work/B/in")"
if [ "$mode" = three ]; then
    write_rz_usr "$work/C/door/rz.usr" "Cyril" 2500
    league C run
    poll C B
fi
league B run
if [ "$mode" = game ]; then
    expect_listed B "$4" "Board A" "$5"
    expect_listed B "Beatrice" "Board B" 1000
    echo "league over binkd, a game's winner: passed"
    exit 0
fi
expect_listed B "Alice Aardvark" "Board A" 1500
expect_listed B "Bob of A" "Board A" 500
expect_listed B "Beatrice" "Board B" 1000
no_league_packets_in B
if [ "$mode" = three ]; then
    expect_listed B "Cyril" "Board C" 2500
    [ "$(listing B | head -n 2 | tail -n 1 | cut -c1-5)" = "Cyril" ] || { listing B; fail "Cyril is not first"; }
    # B's packets reach A and C when they call again; A then lists all three boards.
    poll A B
    league A run
    expect_listed A "Beatrice" "Board B" 1000
    expect_listed A "Alice Aardvark" "Board A" 1500
    grep -q "Board C" <(listing A) && fail "A lists C's players without any packet from C"
    echo "league over binkd, three boards: passed"
    exit 0
fi
held=$(md5sum <"$work/B/door/league.dat")

# ---- A newer packet replaces the older ---------------------------------------------------
write_rz_usr "$work/A/door/rz.usr" SYSOP 0 "Alice Aardvark" 2000 "Bob of A" 500
league A export
packet2=1-1-1-0-2.rzl
cp "$work/A/door/league.out/1-1-2-0/$packet2" "$work/second.rzl"
poll A B
league B run
expect_listed B "Alice Aardvark" "Board A" 2000
held=$(md5sum <"$work/B/door/league.dat")
listed=$(listing B)

# Attaches a file in A's outbound for B, as an export would, and lets A call B.
send_file() {
    cp "$1" "$work/A/door/league.out/$2"
    echo "^$work/A/door/league.out/$2" >>"$work/A/out/00010002.flo"
    poll A B
}
unchanged_at_B() {
    [ "$(md5sum <"$work/B/door/league.dat")" = "$held" ] || fail "B's league.dat changed after $1"
    [ "$(listing B)" = "$listed" ] || { listing B; fail "B's bulletin changed after $1"; }
}

# ---- A tampered packet: refused, kept in bad/, nothing changed ------------------------------
python3 - "$work/second.rzl" "$work/tampered.rzl" <<'PY'
import sys
b = bytearray(open(sys.argv[1], "rb").read())
b[65 + 25] ^= 0x40          # the first player's points
b[46] = (b[46] + 5) & 0xFF  # and a higher sequence number
open(sys.argv[2], "wb").write(b)
PY
send_file "$work/tampered.rzl" 1-1-1-0-9.rzl
league B run
expect_refused B "bad signature"
unchanged_at_B "a tampered packet"

# ---- A replay of an older packet, and the same packet delivered twice ---------------------
send_file "$work/first.rzl" 1-1-1-0-1.rzl
league B run
grep -q "older than 2" "$work/B/last.err" || { cat "$work/B/last.err"; fail "no note of the replay"; }
unchanged_at_B "a replay"
send_file "$work/second.rzl" "$packet2"
league B run
grep -q "taken before; nothing changed" "$work/B/last.err" || { cat "$work/B/last.err"; fail "no note of the duplicate"; }
unchanged_at_B "the same packet twice"
# Twice before an import, under one name: the second copy waits beside the first.
cp "$work/second.rzl" "$work/B/in/$packet2"
cp "$work/second.rzl" "$work/B/in/$packet2.1"
league B run
unchanged_at_B "the same packet twice in one run"
no_league_packets_in B

# ---- A transfer cut short: nothing half-received is taken; the next call completes it --------
python3 - "$work/A/door/rz.usr" <<'PY'
import struct, sys
out = open(sys.argv[1], "wb")
for i in range(2000):
    n = ("Player %d" % i).encode()
    out.write(bytes([len(n)]) + n.ljust(24, b"\0") + struct.pack("<ii", 1, 0) + bytes([8]) + b"01-02-27" +
              struct.pack("<hii", 1, 1000 + i, 0))
PY
league A export
write_binkd_cfg A "limit-rate all 8k *"
timeout 3 "$binkd" -p -P 1:1/2@fidonet "$work/A/binkd.cfg" >>"$work/A/poll.out" 2>&1 && fail "the slow transfer was not cut"
ls "$work/B/in" | grep -q rzl && fail "a cut transfer reached B's inbound under its name"
league B run
unchanged_at_B "a transfer cut short"
write_binkd_cfg A
poll A B
league B run
expect_listed B "Player 1999" "Board A" 2999

held=$(md5sum <"$work/B/door/league.dat")
listed=$(listing B)
# The same cut seen by a mailer without a temporary name: the file is refused as cut off.
head -c 150 "$work/second.rzl" >"$work/B/in/1-1-1-0-77.rzl"
league B run
expect_refused B "cut off"
unchanged_at_B "a packet cut off"

# ---- A stranger's packet: a board with its own key and mailer but no member --------------
make_board S 9
write_binkd_cfg S
printf 'node 1:1/9@fidonet - pw-stranger\n' >>"$work/B/binkd.cfg"
kill "${servers[0]}"; wait "${servers[0]}" 2>/dev/null || true
servers=()
start_server B
printf 'member = 1:1/2 %s Board B\n' "$(cat "$work/B/door/league.pub")" >>"$work/S/door/league.cnf"
sed -i "s/^node 1:1\/2@fidonet \(.*\) pw-BS$/node 1:1\/2@fidonet \1 pw-stranger/" "$work/S/binkd.cfg"
write_rz_usr "$work/S/door/rz.usr" "Mallory" 999999
league S export
poll S B
league B run
expect_refused B "not a member"
unchanged_at_B "a stranger's packet"

# ---- A member whose key changed: refused until the coordinator sends the new key ------------
mv "$work/A/door/league.key" "$work/A/door/league.key.old"
league A keygen >/dev/null
league A export
poll A B
league B run
expect_refused B "bad signature"
unchanged_at_B "a packet under a key B does not know"
sed -i "s/^member = 1:1\/1 [0-9a-f]* /member = 1:1\/1 $(cat "$work/A/door/league.pub") /" "$work/B/door/league.cnf"
league A export
poll A B
league B run
expect_listed B "Player 1999" "Board A" 2999
[ "$(md5sum <"$work/B/door/league.dat")" != "$held" ] || fail "the new key's packet was not taken"
no_league_packets_in B
echo "league over binkd, two boards and the faults: passed"
