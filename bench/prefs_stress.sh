#!/usr/bin/env bash
# Hammers `toni prefs set` from many processes at once and kills it mid-write, then counts what
# an exit 0 promised and the file does not hold.
#   bench/prefs_stress.sh build/release/app/toni [rounds] [writers] [kills]
set -u
toni=${1:?usage: prefs_stress.sh TONI [rounds] [writers] [kills]}
rounds=${2:-10}
writers=${3:-12}
kills=${4:-300}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

lost=0 failed=0 codes=""
for round in $(seq "$rounds"); do
    db="$work/concurrent-$round.db"
    for w in $(seq "$writers"); do
        ("$toni" prefs set "k$w" int "$w" --prefs "$db" 2>/dev/null; echo "$w $?" >"$work/code-$w") &
    done
    wait
    for w in $(seq "$writers"); do
        read -r _ code <"$work/code-$w"
        codes="$codes $code"
        if [ "$code" = 0 ]; then
            [ "$("$toni" prefs get "k$w" --prefs "$db" 2>/dev/null)" = "$w" ] || lost=$((lost + 1))
        else
            failed=$((failed + 1))
        fi
    done
done
echo "concurrent: $rounds rounds of $writers writers: $failed non-zero exits," \
    "$lost values acknowledged (exit 0) and missing; exit codes:" \
    "$(echo "$codes" | tr ' ' '\n' | grep . | sort | uniq -c | awk 'NF {printf "%s x%s ", $2, $1}')"

db="$work/killed.db"
lost=0 acknowledged=0 damaged=0
for i in $(seq "$kills"); do
    "$toni" prefs set "k$i" string "value $i" --prefs "$db" 2>/dev/null &
    pid=$!
    # A set takes about 30 ms: kill anywhere from its start to just after its end.
    sleep "$(printf '0.%03d' $((RANDOM % 40)))"
    { kill -KILL "$pid"; wait "$pid"; } 2>/dev/null
    code=$?
    # Still running when killed: wait gives 137; finished first: its own code.
    [ "$code" = 0 ] && echo "$i" >>"$work/acknowledged"
done
for i in $(cat "$work/acknowledged" 2>/dev/null); do
    acknowledged=$((acknowledged + 1))
    [ "$("$toni" prefs get "k$i" --prefs "$db" 2>/dev/null)" = "value $i" ] || lost=$((lost + 1))
done
ls "$work" | grep -q damaged && damaged=1
"$toni" prefs dump --prefs "$db" >/dev/null || damaged=1
echo "kills: $kills runs of prefs set, each sent SIGKILL 0-40 ms after its start:" \
    "$((kills - acknowledged)) killed mid-run, $acknowledged finished with exit 0 first," \
    "$lost of those missing, store damaged: $damaged"
