#!/usr/bin/env bash
# Wake-ups a second of the idle program (no game running): starts the release program under an
# Xvfb of its own with openbox, lets it settle, then counts the context switches of each thread of
# the program and of its WebKit processes over a span and prints them per thread beside the
# reference, an event-driven thread's 0. "woken" counts the times a thread slept and was woken
# (voluntary switches): the wake-ups. "preempted" counts the times it was put aside while it ran
# (involuntary switches); they follow the machine's load more than the program.
# The program runs in a process namespace of its own where the system allows one, so that a
# "dota2" of another program on the machine (a test's stand-in game) does not count as the game;
# without one, a run whose program saw a game is said so and left out of the medians.
# Threads of one name in one process are summed (the HTTP workers, for one); the process's own
# thread is marked "(main)". With several runs, each starts the program afresh and the figures are the medians.
# Usage: bench/idle_wakeups.sh [program] (default build/release/src/program/orlu); ORLU_WAKEUP_SECONDS
# sets the span (default 10), ORLU_WAKEUP_SETTLE the wait before it (default 5), ORLU_WAKEUP_RUNS
# the number of runs (default 1).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-$root/build/release/src/program/orlu}
span=${ORLU_WAKEUP_SECONDS:-10}
settle=${ORLU_WAKEUP_SETTLE:-5}
runs=${ORLU_WAKEUP_RUNS:-1}
[ -x "$program" ] || { echo "no program at $program (scripts/build release orlu)" >&2; exit 1; }

# The program's own view of the processes, when the system allows it.
isolate=()
if unshare --pid --fork --mount-proc true 2>/dev/null; then
  isolate=(unshare --pid --mount-proc --kill-child)
fi

work=$(mktemp -d)
pids=()
app=
cleanup() {
  # The program leads a process group of its own, so its web processes end with it.
  [ -n "$app" ] && kill -- "-$app" 2>/dev/null || true
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  app=
  pids=()
}
trap 'cleanup; rm -rf "$work"' EXIT

# "<thread id>:<process>/<thread> <voluntary> <involuntary>" for every thread of the program's
# session (the program and the WebKit processes it starts).
switches() {
  local pid task id process name counts
  for pid in $(pgrep -s "$app"); do
    process=$(tr ' ' _ <"/proc/$pid/comm" 2>/dev/null) || continue
    for task in /proc/"$pid"/task/*; do
      id=${task##*/}
      name=$(tr ' ' _ <"$task/comm" 2>/dev/null) || continue
      [ "$id" = "$pid" ] && name="$name(main)"
      counts=$(awk '/^voluntary_ctxt_switches/ { v = $2 } /^nonvoluntary_ctxt_switches/ { n = $2 }
                    END { print v, n }' "$task/status" 2>/dev/null) || continue
      echo "$id:$process/$name $counts"
    done
  done
}

# One run: prints "<process>/<thread> <woken a second> <preempted a second>" per thread name.
measure_once() {
  local display=120 home
  while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do
    display=$((display + 1))
  done
  home=$(mktemp -d -p "$work")
  Xvfb ":$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
  export DISPLAY=":$display"
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  openbox --sm-disable >/dev/null 2>&1 &
  pids+=($!)
  setsid "${isolate[@]}" env HOME="$home" XDG_DATA_HOME="$home/data" ORLU_TEST_GSI_PORT=0 \
    WEBKIT_DISABLE_COMPOSITING_MODE=1 "$program" >"$home/program.log" 2>&1 &
  app=$!
  sleep "$settle"
  local before after
  before=$(switches)
  sleep "$span"
  after=$(switches)
  cleanup
  if grep -q '^dota_process_detected' "$home/program.log"; then
    echo "game"
    return
  fi
  join <(sort <<<"$before") <(sort <<<"$after") |
    awk -v span="$span" '{
      name = substr($1, index($1, ":") + 1)
      woken[name] += ($4 - $2) / span; preempted[name] += ($5 - $3) / span
    } END {
      for (name in woken) printf "%s %.2f %.2f\n", name, woken[name], preempted[name]
    }'
}

for run in $(seq "$runs"); do
  measure_once >"$work/run$run"
done
with_game=$(grep -lx game "$work"/run* | wc -l || true)
if [ "$with_game" -gt 0 ]; then
  echo "$with_game of $runs run(s) saw a game process on this machine and are left out" >&2
  rm -f $(grep -lx game "$work"/run*)
  runs=$((runs - with_game))
  [ "$runs" -gt 0 ] || { echo "no run without a game" >&2; exit 1; }
fi

echo "idle wake-ups a second over ${span} s after ${settle} s, by thread, median of $runs run(s)"
echo "(reference: an event-driven thread 0)"
printf "  %-44s %7s %9s\n" "process/thread" "woken" "preempted"
# Medians per thread name; a run without the thread counts as 0 for it.
cat "$work"/run* | awk -v runs="$runs" '
  function median(list, count,   sorted, i, j, t) {
    for (i = 1; i <= count; i++) sorted[i] = list[i]
    for (i = runs; i > count; i--) sorted[i] = 0
    for (i = 2; i <= runs; i++) for (j = i; j > 1 && sorted[j - 1] > sorted[j]; j--) {
      t = sorted[j]; sorted[j] = sorted[j - 1]; sorted[j - 1] = t
    }
    return runs % 2 ? sorted[(runs + 1) / 2] : (sorted[runs / 2] + sorted[runs / 2 + 1]) / 2
  }
  {
    n = ++seen[$1]; woken[$1, n] = $2; preempted[$1, n] = $3; names[$1] = 1
  } END {
    for (name in names) {
      delete w; delete p
      for (i = 1; i <= seen[name]; i++) { w[i] = woken[name, i]; p[i] = preempted[name, i] }
      mw = median(w, seen[name]); mp = median(p, seen[name])
      total_w += mw; total_p += mp
      if (mw + mp > 0) printf "1 %-44s %7.1f %9.1f\n", name, mw, mp
    }
    printf "2 %-44s %7.1f %9.1f\n", "all threads (sum of the medians)", total_w, total_p
  }' | sort -k1,1n -k2,2 | sed 's/^[12] /  /'
