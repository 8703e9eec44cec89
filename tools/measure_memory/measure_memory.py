#!/usr/bin/env python3
"""Starts the real program under an Xvfb of its own and reports its footprint.

For each phase (the main window hidden after start-up, shown from the tray, then shown with a full
match on the page) it prints the proportional set size (PSS) and the private part (USS) of the
program and of each process it started (the WebKit web and network processes), their total, and,
over a rest period, the CPU time and the wake-ups (context switches) of all of them. With --runs N
it starts the program N times and ends with the median of each figure. Linux only; needs Xvfb,
openbox and, for the full match, Node.js.

    tools/measure_memory/measure_memory.py [--program build/measure/src/program/orlu] [--rest 10]
                                           [--runs 1] [--screenshots DIR] [--smaps DIR]
                                           [--overlay [--game PATH]]

The full match needs a program built to reach the fake service (tools/fake-service) over TLS at
a fixed local port; the build folder's settings name the address and the CA file:

    cmake -S . -B build/measure -DCMAKE_BUILD_TYPE=Release -DORLU_SANITIZE=OFF \
      -DORLU_SERVICE_BASE_URL_OVERRIDE=https://127.0.0.1:47213 \
      -DORLU_HTTP_CA_FILE=$PWD/build/measure/service-ca.pem
    cmake --build build/measure --target orlu

The script then starts the fake service on that port with the answers in full-match.json, writes
its throw-away CA to that file, and posts that file's game state to the program's receiver every
two seconds, as the game does, until the page has asked for the ten players' insights. A program
built for the real service skips that phase.

--screenshots saves the screen of each phase as DIR/<phase>.png, to compare settings by eye;
--smaps writes each process's largest mappings per phase to DIR/<phase>-<process>.txt.
Wake-ups are the context switches over the rest of the threads that lived through all of it.
--overlay instead runs the program with its native overlay over the stand-in game (built by the
test build) and measures one phase at rest over the game window (`--rest 60` for a minute), with
the overlay thread's own CPU time and wake-ups on a line of their own.
It also prints the time from the start to the page's first answer (the window ready).
PSS alone (needs root) shares each resident page only among the measured processes, as if no
other program ran: the kernel's PSS falls, and varies from run to run, while other programs map
the same libraries; PSS alone does not, and is the most the kernel's PSS can show.
"""
import argparse
import array
import collections
import http.client
import json
import math
import os
import re
import shutil
import ssl
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from urllib.parse import urlparse

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
FULL_MATCH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "full-match.json")
PATIENCE = 60.0
GAME_STATE_PERIOD = 2.0
PAGE = os.sysconf("SC_PAGE_SIZE")
FRAME_MASK = (1 << 55) - 1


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
    to the frames (not root)."""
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


def largest_mappings(pid, alone, count=30):
    """The mappings holding the most memory, summed by name: PSS alone (when known), PSS, USS."""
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
    ranked = sorted(sizes.items(), key=lambda item: -alone.get(item[0], item[1][0]))[:count]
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
                    out.write("\n".join(largest_mappings(pid, alone.get(pid, {}))) + "\n")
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


def build_setting(program, key):
    """A setting of the CMake build folder that holds the program, or None."""
    folder = os.path.dirname(os.path.abspath(program))
    while folder != os.path.dirname(folder):
        cache = os.path.join(folder, "CMakeCache.txt")
        if os.path.exists(cache):
            with open(cache) as settings:
                for line in settings:
                    match = re.match(rf"^{key}:[A-Z]+=(.*)$", line.strip())
                    if match:
                        return match.group(1) or None
            return None
        folder = os.path.dirname(folder)
    return None


class FakeService:
    """tools/fake-service with the full match's answers, on the port the program was built for."""

    def __init__(self, address, ca_file, answers):
        self.port = address.port
        rules = tempfile.NamedTemporaryFile("w", suffix=".json", delete=False)
        with rules:
            json.dump(answers, rules)
        self.rules = rules.name
        self.process = subprocess.Popen(
            ["node", os.path.join(ROOT, "tools/fake-service/server.mjs"), "--https", "--port",
             str(self.port), "--script", self.rules],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        started = json.loads(self.process.stdout.readline() or "null")
        if not started or not started.get("ca"):
            self.close()
            sys.exit(f"measure_memory: the fake service did not start on port {self.port}")
        shutil.copyfile(started["ca"], ca_file)
        self.tls = ssl.create_default_context(cafile=ca_file)

    def asked(self, operation):
        connection = http.client.HTTPSConnection("127.0.0.1", self.port, context=self.tls,
                                                 timeout=10)
        try:
            connection.request("GET", "/__fake/requests")
            return any(entry.get("operation") == operation
                       for entry in json.loads(connection.getresponse().read()))
        finally:
            connection.close()

    def close(self):
        self.process.terminate()
        self.process.wait()
        os.unlink(self.rules)


class GameStatePoster:
    """Posts one game state to the program's receiver every GAME_STATE_PERIOD seconds on a thread
    of its own, from start until stop()."""

    def __init__(self, port, state):
        self.port = port
        self.body = json.dumps(state).encode()
        self.stopped = threading.Event()
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _run(self):
        while not self.stopped.is_set():
            connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=5)
            try:
                connection.request("POST", "/gsi/", self.body,
                                   {"Content-Type": "application/json"})
                connection.getresponse().read()
            except OSError:
                pass
            finally:
                connection.close()
            self.stopped.wait(GAME_STATE_PERIOD)

    def stop(self):
        self.stopped.set()
        self.thread.join()


def wait_until(check):
    deadline = time.monotonic() + PATIENCE
    while time.monotonic() < deadline:
        if check():
            return True
        time.sleep(0.2)
    return False


def run_once(args, service, full_match, smaps_dir, screenshots):
    """One start of the program: the figures of each phase it reached, {phase: figures}."""
    phases = {}
    home = tempfile.mkdtemp(prefix="orlu-measure-")
    server, display = start_xvfb()
    helpers = [server]
    program = None
    poster = None
    try:
        env = dict(os.environ, DISPLAY=display)
        helpers.append(subprocess.Popen(["openbox", "--sm-disable"], env=env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        control_read, control_write = os.pipe()
        if args.overlay:
            helpers.append(subprocess.Popen([args.game], env=env, stdout=subprocess.DEVNULL,
                                            stderr=subprocess.DEVNULL))
        env.update(HOME=home, XDG_DATA_HOME=os.path.join(home, "data"), ORLU_TEST_GSI_PORT="0",
                   ORLU_TEST_CONTROL_FD=str(control_read),
                   ORLU_NATIVE_OVERLAY="on" if args.overlay else "off")
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        launched = time.monotonic()
        program = subprocess.Popen([args.program], env=env, pass_fds=(control_read,),
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        os.close(control_read)
        lines = Lines(program.stderr)
        control = os.fdopen(control_write, "w", buffering=1)

        # The page has loaded once it answers through its bridge.
        for _ in range(300):
            start = lines.count()
            control.write("page get_local_gsi_snapshot\n")
            answer = lines.wait_for(r"^TEST_PAGE_ANSWER (ok|error)=", start)
            if answer is None:
                sys.exit("measure_memory: the program did not answer:\n" + "\n".join(lines.lines))
            if answer.group(1) == "ok":
                break
            time.sleep(0.1)

        print(f"start-up to window ready: {time.monotonic() - launched:.2f} s")

        def phase(label):
            time.sleep(args.settle)
            phases[label] = measure(label, program.pid, args.rest, smaps_dir)
            if screenshots:
                save_screenshot(display, os.path.join(screenshots, f"{label}.png"))

        if args.overlay:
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
            control.write("tray-menu quit\n")
            control.close()
            program.wait(timeout=PATIENCE)
            program = None
            return phases

        phase("hidden")
        start = lines.count()
        control.write("tray-menu desktop\n")
        if lines.wait_for(r"^OVERLAY_SHOW source=tray", start) is None:
            print("measure_memory: no OVERLAY_SHOW line after the tray's \"desktop\"")
        phase("shown")

        if service is not None:
            listening = lines.wait_for(r"^LOCAL_GSI status=listening address=127\.0\.0\.1:(\d+)")
            if listening is None:
                sys.exit("measure_memory: the game-state receiver is not listening")
            poster = GameStatePoster(int(listening.group(1)), full_match["game_state"])
            if not wait_until(lambda: service.asked("getPlayerInsights")):
                sys.exit("measure_memory: the page never asked for the players' insights")
            phase("full match")
        control.write("tray-menu quit\n")
        control.close()
        program.wait(timeout=PATIENCE)
        program = None
    finally:
        if poster is not None:
            poster.stop()
        if program is not None:
            program.kill()
            program.wait()
        for helper in reversed(helpers):
            helper.terminate()
            helper.wait()
        shutil.rmtree(home, ignore_errors=True)
    return phases


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", default=os.path.join(ROOT, "build/measure/src/program/orlu"))
    parser.add_argument("--rest", type=float, default=10.0, help="seconds of rest per phase")
    parser.add_argument("--settle", type=float, default=2.0,
                        help="seconds between a phase's start and its rest")
    parser.add_argument("--runs", type=int, default=1, help="starts of the program")
    parser.add_argument("--screenshots", help="folder for a PNG of the screen in each phase")
    parser.add_argument("--smaps", help="folder for each process's largest mappings per phase")
    parser.add_argument("--overlay", action="store_true",
                        help="measure the native overlay at rest over the stand-in game")
    parser.add_argument("--game", default=os.path.join(ROOT, "build/test/tools/game-simulator/dota2"),
                        help="the stand-in game's window program, for --overlay")
    args = parser.parse_args()
    for tool in ("Xvfb", "openbox"):
        if shutil.which(tool) is None:
            sys.exit(f"measure_memory: {tool} is not installed")
    for folder in (args.screenshots, args.smaps):
        if folder:
            os.makedirs(folder, exist_ok=True)

    address = urlparse(build_setting(args.program, "ORLU_SERVICE_BASE_URL_OVERRIDE") or "")
    ca_file = build_setting(args.program, "ORLU_HTTP_CA_FILE")
    service = full_match = None
    if args.overlay:
        pass
    elif address.scheme == "https" and address.hostname == "127.0.0.1" and address.port and ca_file:
        if shutil.which("node") is None:
            sys.exit("measure_memory: node is not installed")
        with open(FULL_MATCH) as fixture:
            full_match = json.load(fixture)
    else:
        print("full match: not measured (the program is not built for a local service; "
              "see --help)")

    runs = []
    for run in range(args.runs):
        if full_match is not None:
            service = FakeService(address, ca_file, full_match["service"])
        try:
            last = run == args.runs - 1
            runs.append({label: with_totals(figures) for label, figures in run_once(
                args, service, full_match, args.smaps if last else None,
                args.screenshots if last else None).items()})
        finally:
            if service is not None:
                service.close()
        if args.runs > 1:
            print(f"run {run + 1}: " + ", ".join(
                f"{label} PSS {figures['total'][0]:.1f} alone {figures['total'][1]:.1f} "
                f"USS {figures['total'][2]:.1f}"
                for label, figures in runs[-1].items()), flush=True)
    summary = medians(runs)
    if args.runs > 1:
        print(f"medians of {args.runs} runs (MiB):")
    for label, figures in summary.items():
        print_phase(label, figures)


if __name__ == "__main__":
    main()
