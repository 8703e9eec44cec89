#!/usr/bin/env bash
# Wake-ups a second of the idle program (no game running): starts the release program under an
# Xvfb of its own with openbox, lets it settle, then counts the context switches of each thread of
# the program and of its WebKit processes over a span and prints them per thread beside the
# reference, an event-driven thread's 0.
# Usage: bench/idle_wakeups.sh [program] (default build/release/src/program/orlu); ORLU_WAKEUP_SECONDS
# sets the span (default 10), ORLU_WAKEUP_SETTLE the wait before it (default 5).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-$root/build/release/src/program/orlu}
span=${ORLU_WAKEUP_SECONDS:-10}
[ -x "$program" ] || { echo "no program at $program (scripts/build release orlu)" >&2; exit 1; }

display=120
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
home=$(mktemp -d)
pids=()
cleanup() {
  # The program leads a process group of its own, so its web processes end with it.
  [ -n "${app:-}" ] && kill -- "-$app" 2>/dev/null || true
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$home"
}
trap cleanup EXIT

Xvfb ":$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=":$display"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)

setsid env HOME="$home" XDG_DATA_HOME="$home/data" ORLU_TEST_GSI_PORT=0 \
  WEBKIT_DISABLE_COMPOSITING_MODE=1 "$program" >"$home/program.log" 2>&1 &
app=$!
sleep "${ORLU_WAKEUP_SETTLE:-5}"

# "<thread id>:<process>/<thread> <switches>" for every thread of the program's session (the
# program and the WebKit processes it starts).
switches() {
  local pid task id process name count
  for pid in $(pgrep -s "$app"); do
    process=$(tr ' ' _ <"/proc/$pid/comm" 2>/dev/null) || continue
    for task in /proc/"$pid"/task/*; do
      id=${task##*/}
      name=$(tr ' ' _ <"$task/comm" 2>/dev/null) || continue
      count=$(awk '/ctxt_switches/ { sum += $2 } END { print sum }' "$task/status" 2>/dev/null) || continue
      echo "$id:$process/$name $count"
    done
  done
}
before=$(switches)
sleep "$span"
after=$(switches)

echo "idle wake-ups a second over ${span} s, by thread (reference: an event-driven thread 0)"
join <(sort <<<"$before") <(sort <<<"$after") |
  awk -v span="$span" '{
    rate = ($3 - $2) / span; name = substr($1, index($1, ":") + 1)
    total += rate; if (rate > 0) printf "  %-40s %6.1f\n", name, rate
  } END { printf "  %-40s %6.1f\n", "all threads", total }'
