#!/usr/bin/env bash
# Wake-ups a second of the idle program (no game running, main window hidden) beside its
# reference, measured in the same run: the blank web window (tools/blank_web_window), a window of
# the main window's size holding a blank web view with the program's engine settings. Each starts
# under an Xvfb of its own with openbox and settles; then the context switches of each thread of
# it and of its WebKit processes are counted over a span and printed per thread. "woken" counts
# the times a thread slept and was woken (voluntary switches): the wake-ups. "preempted" counts
# the times it was put aside while it ran (involuntary switches); they follow the machine's load
# more than the program. A thread that started during the span counts from its start; one that
# started and ended within it is not seen here (the trace below sees it).
# After the counts of the last run, strace follows the program and its WebKit processes for a
# further span and prints, thread by thread, what ended each wait that lasted 1 ms or more: a
# time-out (a timer), a file descriptor that became ready (named by what it is: a socket, an
# eventfd another thread writes to wake it), a futex another thread released, a sleep. The trace
# slows what it follows, so its counts are not the figures above.
# The program runs in a process namespace of its own where the system allows one, so that a
# "dota2" of another program on the machine (a test's stand-in game) does not count as the game;
# without one, a run whose program saw a game is said so and left out of the medians.
# Threads of one name in one process are summed (the HTTP workers, for one); the process's own
# thread is marked "(main)". With several runs, each starts both afresh and the figures are the
# medians.
# Usage: bench/idle_wakeups.sh [--json] [program] (default build/release/src/program/orlu; the
# blank window is taken from the same build folder). ORLU_WAKEUP_SECONDS sets the span (default
# 60: the page's heartbeat period, so that every span holds one heartbeat and six of the hidden
# page's 10-s game-state polls; a 30-s span held the heartbeat or not by chance, 2.2 against
# 1.6 wake-ups a second of the web process), ORLU_WAKEUP_SETTLE the wait before it (default 30: the
# web process's garbage collection after the page loads runs that long), ORLU_WAKEUP_RUNS the
# number of runs (default 1), ORLU_WAKEUP_TRACE the trace's span (default 10; 0: no trace).
# --json prints, after the tables, one JSON object a line per summary figure: {"benchmark",
# "figure", "unit", "value", "reference", "ratio", "goal"}.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
json=0
if [ "${1:-}" = --json ]; then
  json=1
  shift
fi
program=${1:-$root/build/release/src/program/orlu}
span=${ORLU_WAKEUP_SECONDS:-60}
settle=${ORLU_WAKEUP_SETTLE:-30}
runs=${ORLU_WAKEUP_RUNS:-1}
trace_span=${ORLU_WAKEUP_TRACE:-10}
[ -x "$program" ] || { echo "no program at $program (scripts/build release orlu)" >&2; exit 1; }
build=$(cd "$(dirname "$program")/../.." && pwd)
blank=$build/tools/blank_web_window/orlu-blank-web-window
[ -x "$blank" ] || { echo "no blank web window at $blank (scripts/build release)" >&2; exit 1; }
for tool in Xvfb openbox trayer xdotool; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done
tracer=
if [ "$trace_span" != 0 ] && command -v strace >/dev/null; then
  tracer=strace
fi

# The program's own view of the processes, when the system allows it.
isolate=()
if unshare --pid --fork --mount-proc true 2>/dev/null; then
  isolate=(unshare --pid --mount-proc --kill-child)
fi

work=$(mktemp -d)
pids=()
app=
cleanup() {
  # The measured program leads a process group of its own, so its web processes end with it.
  [ -n "$app" ] && kill -- "-$app" 2>/dev/null || true
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  app=
  pids=()
}
trap 'cleanup; rm -rf "$work"' EXIT

# "<thread id>:<process>/<thread> <voluntary> <involuntary>" for every thread of the measured
# session (the program or the blank window, and the WebKit processes it starts).
switches() {
  local pid task id process name counts
  for pid in $(pgrep -s "$app"); do
    process=$(tr ' ' _ 2>/dev/null <"/proc/$pid/comm") || continue
    for task in /proc/"$pid"/task/*; do
      id=${task##*/}
      name=$(tr ' ' _ 2>/dev/null <"$task/comm") || continue
      [ "$id" = "$pid" ] && name="$name(main)"
      counts=$(awk '/^voluntary_ctxt_switches/ { v = $2 } /^nonvoluntary_ctxt_switches/ { n = $2 }
                    END { print v, n }' "$task/status" 2>/dev/null) || continue
      echo "$id:$process/$name $counts"
    done
  done
}

# "<process>/<thread> <woken a second> <preempted a second>" per thread name over the span; a
# thread missing from the first count started during the span and counts from 0.
count_span() {
  local before after
  before=$(switches)
  sleep "$span"
  after=$(switches)
  join -a 2 -e 0 -o 0,1.2,1.3,2.2,2.3 <(sort <<<"$before") <(sort <<<"$after") |
    awk -v span="$span" '{
      name = substr($1, index($1, ":") + 1)
      woken[name] += ($4 - $2) / span; preempted[name] += ($5 - $3) / span
    } END {
      for (name in woken) printf "%s %.2f %.2f\n", name, woken[name], preempted[name]
    }'
}

# What ended each wait of 1 ms or more of the measured session's threads over the trace span,
# "<process>/<thread> <count> <cause>" lines.
trace_wakeups() {
  local out=$work/trace names=$work/names pid task fd target name
  local -a attach=()
  for pid in $(pgrep -s "$app"); do attach+=(-p "$pid"); done
  timeout -s INT "$trace_span" strace -f -qq -T -o "$out" "${attach[@]}" \
    -e trace=poll,ppoll,select,pselect6,epoll_wait,epoll_pwait,futex,nanosleep,clock_nanosleep \
    2>/dev/null || true
  # Thread names and what each file descriptor is, read while the processes still run.
  : >"$names"
  for pid in $(pgrep -s "$app"); do
    for task in /proc/"$pid"/task/*; do
      name=$(tr ' ' _ 2>/dev/null <"$task/comm") || continue
      [ "${task##*/}" = "$pid" ] && name="$name(main)"
      echo "task ${task##*/} $(tr ' ' _ 2>/dev/null <"/proc/$pid/comm")/$name" >>"$names"
    done
    for fd in /proc/"$pid"/fd/*; do
      target=$(readlink "$fd" 2>/dev/null) || continue
      echo "fd $pid ${fd##*/} $target" >>"$names"
    done
    for task in /proc/"$pid"/task/*; do echo "owner ${task##*/} $pid" >>"$names"; done
  done
  awk '
    FNR == NR {
      if ($1 == "task") thread[$2] = $3
      else if ($1 == "owner") owner[$2] = $3
      else if ($1 == "fd") kind[$2 " " $3] = $4 ~ /eventfd/ ? "eventfd" : $4 ~ /^socket/ ? "socket" : $4 ~ /^pipe/ ? "pipe" : $4
      next
    }
    # A call the trace split in two: the name from the first half, the result from the second.
    / <unfinished \.\.\.>$/ { call[$1] = $2; sub(/\(.*/, "", call[$1]); next }
    {
      tid = $1
      if ($2 == "<...") { name = $3; rest = $0; sub(/^[^)]*resumed>/, "", rest) }
      else { name = $2; sub(/\(.*/, "", name); rest = $0 }
      if (!match($0, /<[0-9.]+>$/)) next
      took = substr($0, RSTART + 1, RLENGTH - 2) + 0
      if (took < 0.001) next
      result = rest; sub(/.*\) = /, "", result)
      if (name ~ /sleep/) cause = "a sleep"
      else if (name == "futex") cause = result ~ /ETIMEDOUT/ ? "a futex time-out" : "a futex another thread released"
      else if (result ~ /^0 /) cause = "a time-out (a timer)"
      else if (result ~ /^-1/) cause = "an interruption"
      else {
        cause = ""
        rest = result
        while (match(rest, /fd=[0-9]+/)) {
          fd = substr(rest, RSTART + 3, RLENGTH - 3)
          what = kind[owner[tid] " " fd]
          cause = cause (cause == "" ? "" : "+") (what == "" ? "fd " fd : what)
          rest = substr(rest, RSTART + RLENGTH)
        }
        if (cause == "") cause = "a ready file descriptor"
        else cause = "its " cause " ready"
      }
      label = tid in thread ? thread[tid] : "(ended_threads)"
      seen[label "\t" cause]++
    }
    END { for (key in seen) { split(key, part, "\t"); printf "%s %d %s\n", part[1], seen[key], part[2] } }
  ' "$names" "$out"
}

# Starts Xvfb on a free display (it picks one and names it), openbox and an XEmbed tray (trayer)
# on it: where no tray can show its icon the program shows its window at start, and this
# measures the hidden window.
start_display() {
  local number=
  Xvfb -displayfd 9 -screen 0 1920x1080x24 -nolisten tcp 9>"$work/display" >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do
    number=$(head -n 1 "$work/display" 2>/dev/null || true)
    [ -n "$number" ] && break
    sleep 0.1
  done
  [ -n "$number" ] || { echo "Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$number"
  openbox --sm-disable >/dev/null 2>&1 &
  pids+=($!)
  trayer --edge bottom --align right >/dev/null 2>&1 &
  pids+=($!)
  timeout 60 xdotool search --sync --class trayer >/dev/null
}

# One run of the program: its per-thread figures, or "game" when it saw a game process.
measure_program() {
  local home last=$1
  home=$(mktemp -d -p "$work")
  start_display
  setsid "${isolate[@]}" env HOME="$home" XDG_DATA_HOME="$home/data" ORLU_TEST_GSI_PORT=0 \
    "$program" >"$home/program.log" 2>&1 &
  app=$!
  sleep "$settle"
  count_span >"$work/counts"
  if [ "$last" = 1 ] && [ -n "$tracer" ]; then
    trace_wakeups >"$work/program.causes"
  fi
  cleanup
  if grep -q '^dota_process_detected' "$home/program.log"; then
    echo "game"
    return
  fi
  cat "$work/counts"
}

# One run of the blank window: hidden after its page loaded, as the program's main window is.
measure_blank() {
  local home last=$1
  home=$(mktemp -d -p "$work")
  start_display
  mkfifo "$home/commands"
  setsid "$blank" "$home/data" <"$home/commands" >"$home/answers" 2>&1 &
  app=$!
  exec 8>"$home/commands"
  for _ in $(seq 600); do grep -qx ready "$home/answers" && break; sleep 0.1; done
  grep -qx ready "$home/answers" || { echo "the blank window did not load its page" >&2; exit 1; }
  sleep "$settle"
  count_span
  if [ "$last" = 1 ] && [ -n "$tracer" ]; then
    trace_wakeups >"$work/blank.causes"
  fi
  exec 8>&-
  cleanup
}

kept=0
for run in $(seq "$runs"); do
  last=$([ "$run" = "$runs" ] && echo 1 || echo 0)
  measure_program "$last" >"$work/program.run$run"
  measure_blank "$last" >"$work/blank.run$run"
  if grep -qx game "$work/program.run$run"; then
    echo "run $run: the program saw a game process on this machine; the run is left out" >&2
    rm -f "$work/program.run$run" "$work/blank.run$run"
  else
    kept=$((kept + 1))
  fi
done
[ "$kept" -gt 0 ] || { echo "no run without a game" >&2; exit 1; }

# Medians per thread name over the kept runs ("1 <name> <woken> <preempted>"), then a line per
# process ("2 <process> <woken> <preempted>", the sum of its threads' medians) and the total.
medians() {
  cat "$@" | awk -v runs="$kept" '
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
        process = substr(name, 1, index(name, "/") - 1)
        process_w[process] += mw; process_p[process] += mp
        total_w += mw; total_p += mp
        if (mw + mp > 0) printf "1 %s %.2f %.2f\n", name, mw, mp
      }
      for (process in process_w) printf "2 %s %.2f %.2f\n", process, process_w[process], process_p[process]
      printf "3 all %.2f %.2f\n", total_w, total_p
    }' | sort -k1,1n -k2,2
}
medians "$work"/program.run* >"$work/program.medians"
medians "$work"/blank.run* >"$work/blank.medians"

figure() {  # figure <medians file> <level> <name>: the woken median, 0 when absent
  awk -v level="$2" -v name="$3" '$1 == level && $2 == name { found = $3 } END { print found + 0 }' "$1"
}

table() {
  echo "$1"
  printf "  %-44s %7s %9s\n" "process/thread" "woken" "preempted"
  awk '$1 == 1 { printf "  %-44s %7.1f %9.1f\n", $2, $3, $4 }
       $1 == 2 { printf "  %-44s %7.1f %9.1f\n", $2 " (all its threads)", $3, $4 }
       $1 == 3 { printf "  %-44s %7.1f %9.1f\n", "all processes", $3, $4 }' "$2"
}

echo "idle wake-ups a second over ${span} s after ${settle} s, main window hidden, median of $kept run(s)"
table "the program ($program):" "$work/program.medians"
table "its reference, the blank web window ($blank):" "$work/blank.medians"

program_own=$(figure "$work/program.medians" 2 orlu)
# The kernel keeps 15 bytes of a process name.
blank_own=$(figure "$work/blank.medians" 2 "$(basename "$blank" | cut -c1-15)")
program_web=$(figure "$work/program.medians" 2 WebKitWebProces)
blank_web=$(figure "$work/blank.medians" 2 WebKitWebProces)
program_all=$(figure "$work/program.medians" 3 all)
blank_all=$(figure "$work/blank.medians" 3 all)
echo "summary, woken a second (the program / the blank window; goal):"
printf "  %-28s %7.1f / %5.1f   goal <= 5\n" "the program's own process" "$program_own" "$blank_own"
printf "  %-28s %7.1f / %5.1f   goal <= 2\n" "its web process" "$program_web" "$blank_web"
printf "  %-28s %7.1f / %5.1f\n" "all processes" "$program_all" "$blank_all"

for kind in program blank; do
  [ -s "$work/$kind.causes" ] || continue
  echo "what ended each wait of 1 ms or more over a ${trace_span} s trace (strace), $kind's last run:"
  sort -k1,1 -k2,2nr "$work/$kind.causes" |
    awk '{ name = $1; count = $2; $1 = ""; $2 = ""; sub(/^  /, "")
           printf "  %-44s %6d  %s\n", (name == last ? "" : name), count, $0; last = name }'
done
[ -n "$tracer" ] || [ "$trace_span" = 0 ] || echo "strace is not installed: no trace of the causes"

if [ "$json" = 1 ]; then
  row() {  # row <figure> <value> <reference> <goal>
    awk -v figure="$1" -v value="$2" -v reference="$3" -v goal="$4" 'BEGIN {
      ratio = reference > 0 ? sprintf("%.2f", value / reference) : "null"
      printf "{\"benchmark\": \"idle_wakeups\", \"figure\": \"%s\", \"unit\": \"wake-ups/s\", " \
             "\"value\": %.2f, \"reference\": %.2f, \"ratio\": %s, \"goal\": %s}\n",
             figure, value, reference, ratio, goal == "" ? "null" : "\"" goal "\""
    }'
  }
  row "idle, hidden: the program's own process" "$program_own" "$blank_own" "<= 5"
  row "idle, hidden: its web process" "$program_web" "$blank_web" "<= 2"
  row "idle, hidden: all processes" "$program_all" "$blank_all" ""
fi
