#!/usr/bin/env python3
"""Starts the real program under an Xvfb of its own and reports its footprint.

For each phase (the main window hidden after start-up, shown from the tray, then shown during a
simulated match) it prints the proportional set size (PSS) and the private part (USS) of the
program and of each process it started (the WebKit web and network processes), their total, and,
over a rest period, the CPU time and the wake-ups (context switches) of all of them. With --runs N
it starts the program N times and ends with the median of each figure. Linux only; needs Xvfb,
openbox, Node.js and the stand-in game's window (built with the program).

    tools/measure_memory/measure_memory.py [--program build/release/src/program/orlu] [--rest 10]
                                           [--runs 1] [--screenshots DIR] [--smaps DIR]
                                           [--overlay] [--game PATH] [--blank PATH] [--json]
                                           [--startup-only]

The program runs against the same stand-ins as the end-to-end test and scripts/demo, in every
phase: the fake service (tools/fake-service) with its scripted ten-player match, reached at the
service's own address through the service's tunnel (https_proxy), and, for the match, the game
simulator (tools/game-simulator): the stand-in game's window, a growing console.log and the
game's ten game-state posts a second. The match phase is measured once the page shows the ten
players identified. A test build (scripts/build test) trusts the throw-away CA its build folder
names; a release build (scripts/build release) trusts the system's CAs, so it starts in a mount
namespace of its own whose system CA folder and bundle also hold the fake service's CA (needs
root; otherwise the match is measured without the service's answers, and the script says so).
Where it may, the script runs in a process namespace of its own, so the program sees no other
"dota2" process.

--screenshots saves the screen of each phase as DIR/<phase>.png, to compare settings by eye;
--smaps writes each process's mappings per phase, largest first, to DIR/<phase>-<process>.txt.
Wake-ups are the context switches over the rest of the threads that lived through all of it.
--overlay instead runs the program with its native overlay over the stand-in game and measures
one phase at rest over the game window (`--rest 60` for a minute), with the overlay thread's own
CPU time and wake-ups on a line of their own.
It also prints the time from the start to the page's first answer (the window ready), beside
the blank web window's time from its start to its page loaded, and the time from the game's first
post of the match (the draft's, right after the match's console line) to the page's ten
verified rows, which the service's roster gives. Both start through the same launcher (a release build's mount namespace, below).
--startup-only measures the two starts alone, one after the other in each run (taking turns at
going first), and ends the program as soon as its window is ready: with --runs N, the median of
each and the median of the runs' own ratios (the start-up row's ratio with --json, also without
--startup-only).
In the same run, after each start of the program, it starts the reference on a screen of its own:
the blank web window (tools/blank_web_window, built beside the program; --blank names another),
the main window's size with the program's engine settings and a blank page, measured hidden and
shown as the program is; it then prints the program's own cost above it by PSS alone, process by
process (the median of the runs' differences; the match is set against the shown reference).
--json ends the output with one JSON object a line per summary figure: {"benchmark", "figure",
"unit", "value", "reference", "ratio", "goal"}.
PSS alone (needs root) shares each resident page only among the measured processes, as if no
other program ran: the kernel's PSS falls, and varies from run to run, while other programs map
the same libraries; PSS alone does not, and is the most the kernel's PSS can show.
"""
import argparse
import array
import collections
import json
import math
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
FAKE_SERVICE = os.path.join(ROOT, "tools/fake-service/server.mjs")
SIMULATOR = os.path.join(ROOT, "tools/game-simulator/simulator.mjs")
# GTK and WebKit keep process-lifetime allocations, and JavaScriptCore's objects mislead the vptr
# check of a sanitized (test) build; a release build ignores both.
SANITIZER_SETTINGS = {
    "ASAN_OPTIONS": "detect_leaks=0",
    "UBSAN_OPTIONS": "suppressions=" + os.path.join(ROOT, "tests/shell/gui_ubsan.supp"),
}
ISOLATED = "ORLU_MEASURE_ISOLATED"
# The display the isolated run uses: its X server is started outside the process namespace, where
# other X servers' lock files name processes the namespace cannot see, so a server started inside
# would take them for stale and could share a display with another program's.
GIVEN_DISPLAY = "ORLU_MEASURE_DISPLAY"
PATIENCE = 60.0
PAGE = os.sysconf("SC_PAGE_SIZE")
FRAME_MASK = (1 << 55) - 1
# The widest mapping whose page map is read for PSS alone: a sanitized build's shadow memory spans
# terabytes, whose page map would not fit in memory.
WIDEST_READ_MAPPING = 64 << 30


class Lines:
    """The program's standard error lines, collected by a thread of their own."""

    def __init__(self, stream):
        self.lines = []
        self.changed = threading.Condition()
        self.reader = threading.Thread(target=self._read, args=(stream,), daemon=True)
        self.reader.start()

    def _read(self, stream):
        for raw in stream:
            with self.changed:
                self.lines.append(raw.decode("utf-8", "replace").rstrip("\n"))
                self.changed.notify_all()

    def count(self):
        with self.changed:
            return len(self.lines)

    def wait_for(self, pattern, start=0):
        deadline = time.monotonic() + PATIENCE
        with self.changed:
            while True:
                for line in self.lines[start:]:
                    match = re.search(pattern, line)
                    if match:
                        return match
                left = deadline - time.monotonic()
                if left <= 0:
                    return None
                self.changed.wait(left)


def start_xvfb():
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as ready:
        number = ready.readline().strip()
    if not number:
        server.kill()
        sys.exit("measure_memory: Xvfb did not start")
    return server, ":" + number


def descendants(root_pid):
    """The process and every process below it."""
    parents = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as stat:
                    fields = stat.read().rsplit(")", 1)[1].split()
                parents[int(entry)] = int(fields[1])
            except OSError:
                pass
    found = [root_pid]
    for pid in found:
        found.extend(child for child, parent in parents.items() if parent == pid)
    return found


def process_name(pid):
    with open(f"/proc/{pid}/comm") as comm:
        return comm.read().strip()


def memory_mib(pid):
    """PSS and the private part (USS) in MiB. PSS shares each page among the processes that map
    it, so it falls while other programs map the same libraries; USS counts the pages that only
    one process maps, so it rises when such a program ends. Compare settings by PSS alone."""
    fields = {}
    with open(f"/proc/{pid}/smaps_rollup") as rollup:
        for line in rollup:
            parts = line.split()
            if len(parts) == 3 and parts[2] == "kB":
                fields[parts[0].rstrip(":")] = int(parts[1])
    private = fields.get("Private_Clean", 0) + fields.get("Private_Dirty", 0)
    return fields.get("Pss", 0) / 1024, private / 1024


def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime + stime, all threads


def switches(pid):
    """The context switches of each thread, {thread id: count}."""
    counts = {}
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/status") as status:
                counts[task] = sum(int(line.split()[1]) for line in status if line.startswith(
                    ("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")))
        except OSError:
            pass
    return counts


def wakeups_between(before, after):
    """The switches of the threads that lived through the whole rest."""
    return sum(after[task] - before[task] for task in after if task in before)


def thread_stats(pid, name):
    """CPU ticks and context switches of the process's threads named `name`."""
    ticks = total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/comm") as comm:
                if comm.read().strip() != name:
                    continue
            ticks += cpu_ticks(f"{pid}/task/{task}")
            with open(f"/proc/{pid}/task/{task}/status") as status:
                for line in status:
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        total += int(line.split()[1])
        except OSError:
            pass
    return ticks, total


def save_screenshot(display, path):
    """The whole screen as a PNG, through GDK in a child process of its own."""
    code = (
        "import ctypes, sys\n"
        "gdk = ctypes.CDLL('libgdk-3.so.0')\n"
        "pixbuf = ctypes.CDLL('libgdk_pixbuf-2.0.so.0')\n"
        "if not gdk.gdk_init_check(None, None): sys.exit('no display')\n"
        "gdk.gdk_get_default_root_window.restype = ctypes.c_void_p\n"
        "root = ctypes.c_void_p(gdk.gdk_get_default_root_window())\n"
        "width, height = gdk.gdk_window_get_width(root), gdk.gdk_window_get_height(root)\n"
        "gdk.gdk_pixbuf_get_from_window.restype = ctypes.c_void_p\n"
        "shot = gdk.gdk_pixbuf_get_from_window(root, 0, 0, width, height)\n"
        "sys.exit(0 if pixbuf.gdk_pixbuf_save(ctypes.c_void_p(shot), sys.argv[1].encode(),"
        " b'png', None, None) else 'not saved')\n")
    subprocess.run([sys.executable, "-c", code, path], env=dict(os.environ, DISPLAY=display),
                   check=True)


def mapping_name(line):
    """The name of a mapping from its smaps header line; anonymous ones by their size class."""
    parts = line.split()
    if len(parts) > 5:
        return parts[5]
    start, end = (int(bound, 16) for bound in parts[0].split("-"))
    return f"[anon {(end - start) >> 20} MiB]"


def resident_frames(pid):
    """The physical frame of each resident page of the process, from its page map (needs root),
    by mapping name: {name: [frame, ...]}."""
    frames = collections.defaultdict(list)
    with open(f"/proc/{pid}/smaps") as smaps, open(f"/proc/{pid}/pagemap", "rb") as pagemap:
        start = end = 0
        name = None
        for line in smaps:
            if re.match(r"^[0-9a-f]+-[0-9a-f]+ ", line):
                start, end = (int(bound, 16) for bound in line.split()[0].split("-"))
                name = mapping_name(line)
            elif line.startswith("Rss:") and int(line.split()[1]) > 0:
                if end - start > WIDEST_READ_MAPPING:
                    raise OSError(f"mapping {name} too wide for its page map")
                pagemap.seek(start // PAGE * 8)
                entries = array.array("Q")
                entries.frombytes(pagemap.read((end - start) // PAGE * 8))
                frames[name].extend(entry & FRAME_MASK for entry in entries if entry >> 63)
    return frames


def pss_alone_mib(pids):
    """Each process's PSS by mapping name as if nothing but these processes ran, {pid: {name:
    MiB}}: every resident page is shared only among the mappings of these processes that hold
    it. Other programs mapping the same libraries make the kernel's PSS fall and vary from run
    to run; this figure does not, and is the most the kernel's PSS can show. None without access
    to the frames (not root) or with a mapping too wide to read (a sanitized build)."""
    frames = {}
    try:
        for pid in pids:
            frames[pid] = resident_frames(pid)
    except OSError:
        return None
    if not any(frame for named in frames.values() for pages in named.values() for frame in pages):
        return None  # Every frame reads as zero: the kernel hides them from this user.
    # Counted per mapping, as the kernel does: a page mapped twice in one process (the zero page,
    # a doubly mapped buffer) is shared by the two.
    sharers = collections.Counter()
    for named in frames.values():
        for pages in named.values():
            sharers.update(pages)
    return {pid: {name: sum(1.0 / sharers[frame] for frame in pages) * PAGE / 2**20
                  for name, pages in named.items()}
            for pid, named in frames.items()}


def mappings_by_size(pid, alone):
    """Every mapping, summed by name, largest first: PSS alone (when known), PSS, USS. All of
    them, so that two runs' lists can be set side by side line for line."""
    sizes = {}
    name = None
    with open(f"/proc/{pid}/smaps") as smaps:
        for line in smaps:
            parts = line.split()
            if re.match(r"^[0-9a-f]+-[0-9a-f]+ ", line):
                name = mapping_name(line)
            elif parts and parts[0] in ("Pss:", "Private_Clean:", "Private_Dirty:"):
                entry = sizes.setdefault(name, [0.0, 0.0])
                entry[0 if parts[0] == "Pss:" else 1] += int(parts[1]) / 1024
    ranked = sorted(sizes.items(), key=lambda item: -alone.get(item[0], item[1][0]))
    return [f"{alone.get(name, math.nan):8.1f} alone {pss:8.1f} PSS {uss:8.1f} USS  {name}"
            for name, (pss, uss) in ranked]


def measure(label, program_pid, rest, smaps_dir=None):
    """Each process's figures over the rest: {name: (PSS, PSS alone, USS, CPU %, wake-ups/s)};
    processes of one name are added up."""
    pids = descendants(program_pid)
    before = {pid: (cpu_ticks(pid), switches(pid)) for pid in pids}
    started = time.monotonic()
    time.sleep(rest)
    elapsed = time.monotonic() - started
    ticks = os.sysconf("SC_CLK_TCK")
    alone = pss_alone_mib(pids) or {}
    figures = {}
    for pid in pids:
        try:
            pss, uss = memory_mib(pid)
            cpu = (cpu_ticks(pid) - before[pid][0]) / ticks / elapsed * 100
            wakeups = wakeups_between(before[pid][1], switches(pid)) / elapsed
            name = process_name(pid)
            if smaps_dir:
                with open(os.path.join(smaps_dir, f"{label}-{name}.txt"), "w") as out:
                    out.write("\n".join(mappings_by_size(pid, alone.get(pid, {}))) + "\n")
        except (OSError, KeyError):
            continue
        old = figures.get(name, (0.0,) * 5)
        row = (pss, sum(alone[pid].values()) if pid in alone else math.nan, uss, cpu, wakeups)
        figures[name] = tuple(a + b for a, b in zip(old, row))
    return figures


def print_phase(label, figures):
    """One phase's rows, the total last (the median of the runs' totals, not a sum of medians)."""
    print(f"{label}:")
    for name, (pss, alone, uss, cpu, wakeups) in sorted(figures.items(),
                                                         key=lambda item: item[0] == "total"):
        print(f"  {name:<16} PSS {pss:6.1f}  PSS alone {alone:6.1f}  USS {uss:6.1f} MiB  "
              f"CPU {cpu:5.2f} %  wake-ups {wakeups:6.1f}/s")


def with_totals(figures):
    totals = tuple(sum(column) for column in zip(*figures.values())) or (0.0,) * 5
    return dict(figures, total=totals)


def medians(runs):
    """The median of each figure over the runs, phase by phase and process by process."""
    summary = {}
    for phase in runs[0]:
        names = [name for name in runs[0][phase] if all(name in run.get(phase, {}) for run in runs)]
        summary[phase] = {
            name: tuple(statistics.median(run[phase][name][i] for run in runs) for i in range(5))
            for name in names}
    return summary


# The process of the program's own code and the one of the reference's, compared with each other;
# the WebKit processes keep their names.
OWN_PROCESS = {"orlu": "program", "orlu-blank-web-": "program"}
# The most the program may cost above the blank window, shown, in MiB of PSS alone.
OWN_COST_GOAL_MIB = 30
# The phase of the reference each phase of the program is compared with.
REFERENCE_PHASE = {"hidden": "hidden", "shown": "shown", "match": "shown"}


def own_costs(runs, references):
    """What the program holds above the blank window, by PSS alone (MiB): {phase: {process:
    cost}}, the median over the runs of each run's difference (a run's program and reference
    meet the same machine), the processes' sum as "total"."""
    costs = {}
    for phase, reference_phase in REFERENCE_PHASE.items():
        per_run = []
        for run, reference in zip(runs, references):
            if phase not in run or reference_phase not in reference:
                continue
            mine = collections.Counter()
            theirs = collections.Counter()
            for name, figures in run[phase].items():
                mine[OWN_PROCESS.get(name, name)] += figures[1]
            for name, figures in reference[reference_phase].items():
                theirs[OWN_PROCESS.get(name, name)] += figures[1]
            per_run.append({name: mine[name] - theirs[name] for name in set(mine) | set(theirs)})
        if per_run:
            names = set.intersection(*(set(run) for run in per_run))
            costs[phase] = {name: statistics.median(run[name] for run in per_run)
                            for name in names}
    return costs


def print_costs(costs):
    print("the program's own cost above the blank web window, PSS alone, MiB "
          f"(goal: at most {OWN_COST_GOAL_MIB} shown):")
    for phase, by_process in costs.items():
        parts = ", ".join(f"{name} {cost:+.1f}" for name, cost in sorted(by_process.items())
                          if name != "total")
        against = REFERENCE_PHASE[phase]
        print(f"  {phase:<7} {by_process.get('total', math.nan):+6.1f} (against the blank window "
              f"{against}; {parts})")


STARTUP_FIGURE = "start-up to the window ready"


def startup_ratio(startups, blank_startups):
    """The median of each run's start-up over the blank window's of the same run: on a shared
    machine a slow moment slows both starts of a run, which the run's own ratio leaves out."""
    return statistics.median(p / b for p, b in zip(startups, blank_startups))


def json_rows(summary, reference, costs, timings):
    """The summary as rows of one table: figure, value, reference, ratio, goal."""
    def row(figure, unit, value, against=None, goal=None, ratio=None):
        ratio = ratio if ratio is not None else value / against if against else None
        return {"benchmark": "footprint", "figure": figure, "unit": unit, "value": round(value, 2),
                "reference": None if against is None else round(against, 2),
                "ratio": None if ratio is None else round(ratio, 3), "goal": goal}

    rows = [row(STARTUP_FIGURE, "s", timings["startup"], timings["blank_startup"],
                "<= 1.1x", timings.get("startup_ratio"))]
    if timings["first_rows"] is not None:
        rows.append(row("match's first post to ten verified rows", "s", timings["first_rows"],
                        goal="< 0.5"))
    for phase, figures in summary.items():
        against = reference.get(REFERENCE_PHASE.get(phase), {}).get("total")
        rows.append(row(f"PSS alone, {phase}, all processes", "MiB", figures["total"][1],
                        against[1] if against else None))
    for phase, by_process in costs.items():
        if "total" in by_process:
            rows.append(row(f"own cost above the blank window, {phase}", "MiB",
                            by_process["total"],
                            goal=f"<= {OWN_COST_GOAL_MIB}" if phase == "shown" else None))
    return rows


def build_setting(program, key):
    """A setting of the CMake build folder that holds the program, or None."""
    folder = build_folder(program)
    if folder is None:
        return None
    with open(os.path.join(folder, "CMakeCache.txt")) as settings:
        for line in settings:
            match = re.match(rf"^{key}:[A-Z]+=(.*)$", line.strip())
            if match:
                return match.group(1) or None
    return None


def build_folder(program):
    """The CMake build folder that holds the program, or None."""
    folder = os.path.dirname(os.path.abspath(program))
    while folder != os.path.dirname(folder):
        if os.path.exists(os.path.join(folder, "CMakeCache.txt")):
            return folder
        folder = os.path.dirname(folder)
    return None


def system_ca_bundle():
    """The CA bundle libcurl reads when the build names none."""
    try:
        named = subprocess.run(["curl-config", "--ca"], capture_output=True, text=True).stdout
    except OSError:
        named = ""
    return named.strip() or "/etc/ssl/certs/ca-certificates.crt"


def system_ca_folder():
    """The folder of CA certificates by subject hash that libcurl was built with, or None."""
    try:
        configured = subprocess.run(["curl-config", "--configure"], capture_output=True,
                                    text=True).stdout
    except OSError:
        configured = ""
    match = re.search(r"--with-ca-path=([^'\s]+)", configured)
    return match.group(1) if match else None


def folder_with_ca(folder, bundle, ca, into):
    """A copy of the CA folder `folder` at `into` (its links kept as links) that also trusts the
    certificate `ca`, by a link named by its subject hash; `bundle`, when it lies in the folder,
    is written there with `ca` added."""
    os.mkdir(into)
    for entry in os.listdir(folder):
        source = os.path.join(folder, entry)
        target = os.path.join(into, entry)
        if source == bundle:
            continue
        if os.path.islink(source):
            os.symlink(os.readlink(source), target)
        elif os.path.isfile(source):
            shutil.copyfile(source, target)
    if os.path.dirname(bundle) == folder:
        bundle_with_ca(bundle, ca, os.path.join(into, os.path.basename(bundle)))
    shutil.copyfile(ca, os.path.join(into, "orlu-measure-ca.pem"))
    subject_hash = subprocess.run(["openssl", "x509", "-hash", "-noout", "-in", ca], check=True,
                                  capture_output=True, text=True).stdout.strip()
    number = 0
    while os.path.lexists(os.path.join(into, f"{subject_hash}.{number}")):
        number += 1
    os.symlink("orlu-measure-ca.pem", os.path.join(into, f"{subject_hash}.{number}"))


def bundle_with_ca(bundle, ca, into):
    """The CA bundle `bundle` with the certificate `ca` added, written at `into`."""
    with open(into, "wb") as out:
        for part in (bundle, ca):
            if os.path.exists(part):
                with open(part, "rb") as source:
                    out.write(source.read().rstrip(b"\n") + b"\n")


class ServiceTrust:
    """The throw-away CA the fake service signs with, and how the program comes to trust it: a
    test build trusts the CA its build folder names (its key beside it); a build that trusts the
    system's CAs starts in a mount namespace of its own where the system's CA folder and bundle
    are replaced by copies that hold a new CA too (the mounts live and end with the program;
    nothing outside them sees the change)."""

    def __init__(self, program, work):
        self.note = None
        self.launcher = []  # the command that starts the program, before its path
        named = build_setting(program, "ORLU_HTTP_CA_FILE")
        if named and os.path.exists(os.path.join(os.path.dirname(named), "ca.key")):
            self.ca_dir = os.path.dirname(named)
            return
        self.ca_dir = os.path.join(work, "ca")
        subprocess.run(["node", FAKE_SERVICE, "--make-ca", self.ca_dir], check=True,
                       stdout=subprocess.DEVNULL)
        if named:
            self.note = ("the service's answers do not reach this build: it trusts only "
                         f"{named}, whose key is not beside it")
            return
        # The program reads the CA folder, older builds the bundle: both get the CA.
        ca = os.path.join(self.ca_dir, "ca.pem")
        system = system_ca_bundle()
        folder = system_ca_folder()
        mounts = []
        if folder and os.path.isdir(folder):
            folder_with_ca(folder, system, ca, os.path.join(work, "ca-folder"))
            mounts += [os.path.join(work, "ca-folder"), folder]
        if not folder or os.path.dirname(system) != folder:
            bundle_with_ca(system, ca, os.path.join(work, "ca-bundle.pem"))
            mounts += [os.path.join(work, "ca-bundle.pem"), system]
        # unshare execs the shell and the shell the program: the program keeps the PID started.
        launcher = ["unshare", "--mount", "--propagation", "private", "sh", "-c",
                    'while [ "$1" != -- ]; do mount --bind "$1" "$2" || exit 1; shift 2; done; '
                    'shift; exec "$@"', "sh", *mounts, "--"]
        if os.path.exists(system) and subprocess.run(
                launcher + ["true"], stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL).returncode == 0:
            self.launcher = launcher
        else:
            self.note = ("the service's answers do not reach this build: it trusts the system's "
                         "CAs, and adding the fake service's needs a mount namespace (root)")


def start_match_service(trust):
    """tools/fake-service with the scripted ten-player match over HTTPS and its tunnel at the
    service's address, for one start of the program: the process and the tunnel's address."""
    service = subprocess.Popen(
        ["node", FAKE_SERVICE, "--https", "--ca-dir", trust.ca_dir, "--proxy", "--match"],
        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    started = json.loads(service.stdout.readline() or "null")
    if not started or not started.get("proxy"):
        service.terminate()
        service.wait()
        sys.exit("measure_memory: the fake service did not start")
    return service, started["proxy"]


def start_simulator(home, game, port, env):
    """tools/game-simulator replaying the scripted match at the game's pace of ten posts a
    second, its draft short, the game in progress until it is ended (SIGTERM ends the game's
    window too): the process and its phase lines."""
    simulator = subprocess.Popen(
        ["node", SIMULATOR, "--home", home, "--window", game, "--gsi-port", str(port), "--fast",
         "--hold"], env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
        stderr=subprocess.DEVNULL)
    return simulator, Lines(simulator.stdout)


def page_answers(lines, control):
    """Waits until the page answers through its bridge: it has loaded."""
    for _ in range(300):
        start = lines.count()
        control.write("page get_local_gsi_snapshot\n")
        answer = lines.wait_for(r"^TEST_PAGE_ANSWER (ok|error)=", start)
        if answer is None:
            sys.exit("measure_memory: the program did not answer:\n" + "\n".join(lines.lines))
        if answer.group(1) == "ok":
            return
        time.sleep(0.01)
    sys.exit("measure_memory: the page never loaded")


def ten_players_identified(lines, control, pause=0.2):
    """Waits until the overlay state the page published holds ten verified rows, asking again
    `pause` seconds after each answer."""
    deadline = time.monotonic() + PATIENCE
    while time.monotonic() < deadline:
        start = lines.count()
        control.write("overlay-state\n")
        state = lines.wait_for(r"^TEST_OVERLAY_STATE .*", start)
        if state is not None and re.search(r" rows=10 verified=10 ", state.group(0)):
            return True
        time.sleep(pause)
    return False


def start_screen(helpers):
    """The run's X server (the isolated run's own, or a new one) with openbox and an XEmbed tray
    (trayer) on it, all added to `helpers`: the display and the environment that names it. The
    program shows its window at start where no tray can show its icon, so the tray is there
    before the program starts and the first phase measures the hidden window."""
    # Now and then xdotool cannot open a display that Xvfb has just named ready: a screen that
    # could not be asked is started again, a few times at most.
    for attempt in range(3):
        started = []
        display = os.environ.get(GIVEN_DISPLAY)
        if display is None:
            server, display = start_xvfb()
            started.append(server)
        env = dict(os.environ, DISPLAY=display)
        started.append(subprocess.Popen(["openbox", "--sm-disable"], env=env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        started.append(subprocess.Popen(["trayer", "--edge", "bottom", "--align", "right"],
                                        env=env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL))
        found = subprocess.run(["xdotool", "search", "--sync", "--class", "trayer"], env=env,
                               stdout=subprocess.DEVNULL, timeout=60)
        if found.returncode == 0:
            helpers.extend(started)
            return display, env
        stop_helpers(started)
    sys.exit("measure_memory: the screen did not answer xdotool")


def stop_helpers(helpers):
    """Ends the helpers, last started first; one that ignores its SIGTERM (openbox caught while
    it starts, now and then) is killed after a few seconds."""
    for helper in reversed(helpers):
        helper.terminate()
        try:
            helper.wait(timeout=5)
        except subprocess.TimeoutExpired:
            helper.kill()
            helper.wait()


def end_run(process, helpers, home):
    """Ends what one run leaves: its process when the run broke off before it ended, the
    helpers, and the run's home folder."""
    if process is not None:
        process.kill()
        process.wait()
    stop_helpers(helpers)
    shutil.rmtree(home, ignore_errors=True)


def run_blank_once(args, trust, smaps_dir, screenshots):
    """One start of the blank web window (the reference): the seconds to its page loaded, and its
    figures hidden after that and then shown, {phase: figures}, phases named as the program's
    (none with --startup-only). It starts through the program's launcher, so the mount namespace
    a release build's trust needs costs the two starts alike."""
    phases = {}
    home = tempfile.mkdtemp(prefix="orlu-measure-blank-")
    helpers = []
    blank = None
    try:
        display, env = start_screen(helpers)
        blank_env = dict(env, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"),
                         **SANITIZER_SETTINGS)
        blank_env.pop("DBUS_SESSION_BUS_ADDRESS", None)  # as for the program
        launched = time.monotonic()
        blank = subprocess.Popen(trust.launcher + [args.blank, os.path.join(home, "data")],
                                 env=blank_env,
                                 stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                 stderr=subprocess.DEVNULL)
        answers = Lines(blank.stdout)
        if answers.wait_for(r"^ready$") is None:
            sys.exit("measure_memory: the blank web window did not load its page")
        startup = time.monotonic() - launched
        print(f"blank web window: start-up to window ready: {startup:.2f} s")
        for label, command in () if args.startup_only else (("hidden", None), ("shown", "show")):
            if command:
                start = answers.count()
                blank.stdin.write(command.encode() + b"\n")
                blank.stdin.flush()
                if answers.wait_for(rf"^{label}$", start) is None:
                    sys.exit(f"measure_memory: the blank web window did not answer {command}")
            time.sleep(args.settle)
            phases[label] = measure(f"blank-{label}", blank.pid, args.rest, smaps_dir)
            if screenshots:
                save_screenshot(display, os.path.join(screenshots, f"blank-{label}.png"))
        blank.stdin.close()
        blank.wait(timeout=PATIENCE)
        blank = None
    finally:
        end_run(blank, helpers, home)
    return startup, phases


def run_once(args, trust, smaps_dir, screenshots):
    """One start of the program: the seconds to the window ready, the seconds from the game's
    match's first post to ten verified rows (None without the match), and the figures of each
    phase it reached, {phase: figures}."""
    phases = {}
    home = tempfile.mkdtemp(prefix="orlu-measure-")
    helpers = []
    program = None
    first_rows = None
    try:
        display, env = start_screen(helpers)
        service, proxy = start_match_service(trust)
        helpers.append(service)
        control_read, control_write = os.pipe()
        if args.overlay:
            helpers.append(subprocess.Popen([args.game], env=env, stdout=subprocess.DEVNULL,
                                            stderr=subprocess.DEVNULL))
        program_env = dict(env, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"),
                           ORLU_TEST_GSI_PORT="0", ORLU_TEST_CONTROL_FD=str(control_read),
                           ORLU_NATIVE_OVERLAY="on" if args.overlay else "off",
                           https_proxy=proxy, no_proxy="", **SANITIZER_SETTINGS)
        program_env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        launched = time.monotonic()
        program = subprocess.Popen(trust.launcher + [args.program], env=program_env,
                                   pass_fds=(control_read,),
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        os.close(control_read)
        lines = Lines(program.stderr)
        control = os.fdopen(control_write, "w", buffering=1)
        page_answers(lines, control)
        startup = time.monotonic() - launched
        print(f"start-up to window ready: {startup:.2f} s")

        def phase(label):
            time.sleep(args.settle)
            phases[label] = measure(label, program.pid, args.rest, smaps_dir)
            if screenshots:
                save_screenshot(display, os.path.join(screenshots, f"{label}.png"))

        if args.startup_only:
            pass  # ended at once: the start alone is measured
        elif args.overlay:
            if lines.wait_for(r"^NATIVE_DOTA_FOUND ") is None:
                sys.exit("measure_memory: the overlay did not find the game:\n" +
                         "\n".join(lines.lines))
            time.sleep(args.settle)
            thread = "orlu-native-ove"  # the overlay thread's name as the kernel keeps it
            before = thread_stats(program.pid, thread)
            started = time.monotonic()
            phases["overlay over the game"] = measure("overlay over the game", program.pid,
                                                      args.rest, smaps_dir)
            after = thread_stats(program.pid, thread)
            elapsed = time.monotonic() - started
            print(f"overlay thread over {elapsed:.0f} s: CPU "
                  f"{(after[0] - before[0]) / os.sysconf('SC_CLK_TCK') / elapsed * 100:5.2f} %  "
                  f"wake-ups {(after[1] - before[1]) / elapsed:6.1f}/s")
            if screenshots:
                save_screenshot(display, os.path.join(screenshots, "overlay.png"))
        else:
            phase("hidden")
            start = lines.count()
            control.write("tray-menu desktop\n")
            if lines.wait_for(r"^OVERLAY_SHOW source=tray", start) is None:
                print("measure_memory: no OVERLAY_SHOW line after the tray's \"desktop\"")
            phase("shown")

            listening = lines.wait_for(r"^LOCAL_GSI status=listening address=127\.0\.0\.1:(\d+)")
            if listening is None:
                sys.exit("measure_memory: the game-state receiver is not listening")
            game, game_phases = start_simulator(home, args.game, int(listening.group(1)), env)
            helpers.append(game)
            # The draft's first post is the game's first of the match, sent right after the
            # match's console line; the page then identifies the ten players through the service.
            if game_phases.wait_for(r"phase=draft") is None:
                sys.exit("measure_memory: the simulated game did not start")
            drafted = time.monotonic()
            if trust.note is None:
                if not ten_players_identified(lines, control, pause=0.01):
                    sys.exit("measure_memory: the page did not identify the ten players")
                first_rows = time.monotonic() - drafted
                print(f"match's first post to ten verified rows: {first_rows:.2f} s")
            if game_phases.wait_for(r"phase=in_progress") is None:
                sys.exit("measure_memory: the simulated game did not start")
            # The game's window took the foreground, which hides the main window: show it again.
            control.write("tray-menu desktop\n")
            if trust.note is None and not ten_players_identified(lines, control):
                sys.exit("measure_memory: the page did not identify the ten players")
            phase("match")
        control.write("tray-menu quit\n")
        control.close()
        program.wait(timeout=PATIENCE)
        program = None
    finally:
        end_run(program, helpers, home)
    return startup, first_rows, phases


def isolate():
    """Runs this script again in a process namespace of its own where the machine allows it (its
    exit status is returned), else None: the program then sees no other "dota2" process of a
    shared machine, and every process of the run ends with it."""
    if os.environ.get(ISOLATED) or shutil.which("unshare") is None or subprocess.run(
            ["unshare", "-p", "-f", "--mount-proc", "true"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode != 0:
        return None
    server, display = start_xvfb()
    try:
        code = subprocess.run(["unshare", "-p", "-f", "--mount-proc", sys.executable,
                               os.path.abspath(__file__), *sys.argv[1:]],
                              env=dict(os.environ, **{ISOLATED: "1", GIVEN_DISPLAY: display})
                              ).returncode
    finally:
        server.kill()
        server.wait()
    return code if code >= 0 else 128 - code  # ended by a signal: as a shell reports it


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", default=os.path.join(ROOT, "build/release/src/program/orlu"))
    parser.add_argument("--rest", type=float, default=10.0, help="seconds of rest per phase")
    # The web process's garbage collection after the page loads (and after the match screen
    # fills) runs for some 30 s: a shorter settle measures that instead of the rest.
    parser.add_argument("--settle", type=float, default=30.0,
                        help="seconds between a phase's start and its rest")
    parser.add_argument("--runs", type=int, default=1, help="starts of the program")
    parser.add_argument("--screenshots", help="folder for a PNG of the screen in each phase")
    parser.add_argument("--smaps",
                        help="folder for each process's mappings per phase, largest first")
    parser.add_argument("--overlay", action="store_true",
                        help="measure the native overlay at rest over the stand-in game")
    parser.add_argument("--game", help="the stand-in game's window program (default: the one "
                        "built beside the program, tools/game-simulator/dota2)")
    parser.add_argument("--blank", help="the reference blank web window (default: the one built "
                        "beside the program, tools/blank_web_window/orlu-blank-web-window)")
    parser.add_argument("--json", action="store_true",
                        help="end with one JSON object a line per summary figure")
    parser.add_argument("--no-startup-row", action="store_true",
                        help="with --json, leave the start-up row out (one start is one sample; "
                        "bench/report takes that row from --startup-only --runs 9)")
    parser.add_argument("--startup-only", action="store_true",
                        help="measure only the starts to the window ready, the program's and "
                        "the blank web window's in each run (with --runs N, their medians)")
    args = parser.parse_args()
    if args.startup_only and args.overlay:
        sys.exit("measure_memory: --startup-only measures no overlay")
    for tool in ("Xvfb", "openbox", "trayer", "xdotool", "node"):
        if shutil.which(tool) is None:
            sys.exit(f"measure_memory: {tool} is not installed")
    if not os.access(args.program, os.X_OK):
        sys.exit(f"measure_memory: no program at {args.program} (scripts/build release)")
    folder = build_folder(args.program)
    args.game = args.game or os.path.join(folder or ROOT, "tools/game-simulator/dota2")
    if not os.access(args.game, os.X_OK):
        sys.exit(f"measure_memory: no stand-in game at {args.game} (--game)")
    args.blank = args.blank or os.path.join(folder or ROOT,
                                            "tools/blank_web_window/orlu-blank-web-window")
    if not args.overlay and not os.access(args.blank, os.X_OK):
        sys.exit(f"measure_memory: no blank web window at {args.blank} (--blank)")
    isolated = isolate()
    if isolated is not None:
        sys.exit(isolated)
    for folder in (args.screenshots, args.smaps):
        if folder:
            os.makedirs(folder, exist_ok=True)

    work = tempfile.mkdtemp(prefix="orlu-measure-ca-")
    try:
        trust = ServiceTrust(args.program, work)
        if trust.note and not args.overlay:
            print(f"match: {trust.note}")
        runs = []
        references = []
        startups = []
        blank_startups = []
        first_rows = []
        for run in range(args.runs):
            last = run == args.runs - 1
            # The starts alone take turns at going first, so that neither always finds the
            # other's libraries freshly read.
            blank_first = args.startup_only and run % 2 == 1
            if blank_first:
                blank_startup, blank = run_blank_once(args, trust, None, None)
            startup, rows_after, phases = run_once(args, trust, args.smaps if last else None,
                                                   args.screenshots if last else None)
            startups.append(startup)
            if rows_after is not None:
                first_rows.append(rows_after)
            runs.append({label: with_totals(figures) for label, figures in phases.items()})
            if not args.overlay:
                # The reference in the same run, on a screen of its own, once the program ended.
                if not blank_first:
                    blank_startup, blank = run_blank_once(args, trust,
                                                          args.smaps if last else None,
                                                          args.screenshots if last else None)
                blank_startups.append(blank_startup)
                references.append({label: with_totals(figures) for label, figures in blank.items()})
            if args.startup_only:
                print(f"run {run + 1}: start-up {startup:.2f} s, blank web window "
                      f"{blank_startup:.2f} s ({startup / blank_startup:.2f}x)", flush=True)
            elif args.runs > 1:
                print(f"run {run + 1}: " + ", ".join(
                    f"{label} PSS {figures['total'][0]:.1f} alone {figures['total'][1]:.1f} "
                    f"USS {figures['total'][2]:.1f}"
                    for label, figures in runs[-1].items()) + "".join(
                    f", blank window {label} alone {figures['total'][1]:.1f}"
                    for label, figures in (references[-1] if references else {}).items()),
                    flush=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if args.startup_only:
        startup, blank_startup = statistics.median(startups), statistics.median(blank_startups)
        ratio = startup_ratio(startups, blank_startups)
        print(f"medians of {args.runs} runs: start-up to window ready {startup:.2f} s, blank web "
              f"window {blank_startup:.2f} s; the runs' own ratios' median {ratio:.2f}x")
        if args.json:
            timings = {"startup": startup, "blank_startup": blank_startup,
                       "startup_ratio": ratio, "first_rows": None}
            for row in json_rows({}, {}, {}, timings):
                print(json.dumps(row, ensure_ascii=False))
        return
    summary = medians(runs)
    if args.runs > 1:
        print(f"medians of {args.runs} runs: start-up to window ready "
              f"{statistics.median(startups):.2f} s" +
              (f" (blank web window {statistics.median(blank_startups):.2f} s)"
               if blank_startups else "") +
              (f", match's first post to ten verified rows {statistics.median(first_rows):.2f} s"
               if first_rows else "") + "; MiB:")
    for label, figures in summary.items():
        print_phase(label + (" (the game's 10 posts a second)" if label == "match" else ""),
                    figures)
    costs = {}
    if references:
        for label, figures in medians(references).items():
            print_phase(f"reference, the blank web window {label}", figures)
        costs = own_costs(runs, references)
        print_costs(costs)
    if args.json:
        timings = {"startup": statistics.median(startups),
                   "startup_ratio": startup_ratio(startups, blank_startups) if blank_startups
                   else None,
                   "blank_startup": statistics.median(blank_startups) if blank_startups else None,
                   "first_rows": statistics.median(first_rows) if first_rows else None}
        for row in json_rows(summary, medians(references) if references else {}, costs, timings):
            if not (args.no_startup_row and row["figure"] == STARTUP_FIGURE):
                print(json.dumps(row, ensure_ascii=False))


if __name__ == "__main__":
    main()
