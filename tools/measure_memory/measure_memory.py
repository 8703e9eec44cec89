#!/usr/bin/env python3
"""Starts the real program under an Xvfb of its own and reports its footprint.

It prints the time from the start to the page's first answer (the window ready), then for each
phase (the main window hidden after start-up, then shown from the tray, then, with --match,
during a simulated match at the game's ten posts a second) the proportional set size (PSS) of
the program and of each process it started (the WebKit web and network processes), their total,
and, over a rest period, the CPU time and the wake-ups (context switches) of all of them. Linux
only; needs Xvfb and openbox.

    tools/measure_memory/measure_memory.py [--program build/release/src/program/orlu] [--rest 10]
                                           [--screenshots DIR] [--overlay [--game PATH]] [--match]

--match runs tools/game-simulator and the fake service (tools/fake-service) with its scripted
match; the player data reach the page only in the test build (build/test/src/program/orlu),
which trusts the fake service's CA, while any build takes the game's posts and console log.

--screenshots saves the screen of each phase as DIR/<phase>.png, to compare settings by eye.
Wake-ups are the context switches of all threads over the rest; a thread that ends during the
rest takes its count along, so a process's figure can dip below zero.

--overlay instead runs the program with its native overlay and the stand-in game (built by the
test build), and measures one phase at rest over the game window (`--rest 60` for a minute),
with the overlay thread's own CPU time and wake-ups on a line of their own.
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PATIENCE = 60.0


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
    it, so it falls when other programs map the same libraries; USS does not, which makes it the
    figure to compare settings by on a busy machine."""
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
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/status") as status:
                for line in status:
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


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


def start_fake_service(ca_dir):
    """The fake service over HTTPS with its tunnel at the service address; its first line."""
    service = subprocess.Popen(
        ["node", os.path.join(ROOT, "tools/fake-service/server.mjs"), "--https", "--ca-dir", ca_dir,
         "--proxy", "--match"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    line = service.stdout.readline().decode()
    if not line:
        service.kill()
        sys.exit("measure_memory: the fake service did not start")
    return service, json.loads(line)


def measure(label, program_pid, rest, thread=None):
    pids = descendants(program_pid)
    before = {pid: (cpu_ticks(pid), switches(pid)) for pid in pids}
    thread_before = thread_stats(program_pid, thread) if thread else None
    started = time.monotonic()
    time.sleep(rest)
    elapsed = time.monotonic() - started
    ticks = os.sysconf("SC_CLK_TCK")
    if thread:
        thread_after = thread_stats(program_pid, thread)
        print(f"{label}: thread {thread} over {elapsed:.0f} s: "
              f"CPU {(thread_after[0] - thread_before[0]) / ticks / elapsed * 100:5.2f} %  "
              f"wake-ups {(thread_after[1] - thread_before[1]) / elapsed:6.1f}/s")
    print(f"{label}:")
    total_pss = total_uss = total_cpu = total_wakeups = 0.0
    for pid in pids:
        try:
            pss, uss = memory_mib(pid)
            cpu = (cpu_ticks(pid) - before[pid][0]) / ticks / elapsed * 100
            wakeups = (switches(pid) - before[pid][1]) / elapsed
            name = process_name(pid)
        except (OSError, KeyError):
            continue
        total_pss += pss
        total_uss += uss
        total_cpu += cpu
        total_wakeups += wakeups
        print(f"  {name:<16} pid {pid:<7} PSS {pss:6.1f} MiB  USS {uss:6.1f} MiB  "
              f"CPU {cpu:5.2f} %  wake-ups {wakeups:6.1f}/s")
    print(f"  {'total':<28} PSS {total_pss:6.1f} MiB  USS {total_uss:6.1f} MiB  "
          f"CPU {total_cpu:5.2f} %  wake-ups {total_wakeups:6.1f}/s")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", default=os.path.join(ROOT, "build/release/src/program/orlu"))
    parser.add_argument("--rest", type=float, default=10.0, help="seconds of rest per phase")
    parser.add_argument("--screenshots", help="folder for a PNG of the screen in each phase")
    parser.add_argument("--overlay", action="store_true",
                        help="measure the native overlay at rest over the stand-in game")
    parser.add_argument("--game", default=os.path.join(ROOT, "build/test/tools/game-simulator/dota2"),
                        help="the stand-in game's window program, for --overlay and --match")
    parser.add_argument("--match", action="store_true",
                        help="measure also during a simulated match (game simulator, fake service)")
    args = parser.parse_args()
    for tool in ("Xvfb", "openbox"):
        if shutil.which(tool) is None:
            sys.exit(f"measure_memory: {tool} is not installed")

    home = tempfile.mkdtemp(prefix="orlu-measure-")
    server, display = start_xvfb()
    helpers = [server]
    program = None
    try:
        env = dict(os.environ, DISPLAY=display)
        helpers.append(subprocess.Popen(["openbox", "--sm-disable"], env=env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        if args.overlay:
            helpers.append(subprocess.Popen([args.game], env=env, stdout=subprocess.DEVNULL,
                                            stderr=subprocess.DEVNULL))
        control_read, control_write = os.pipe()
        env.update(HOME=home, XDG_DATA_HOME=os.path.join(home, "data"), ORLU_TEST_GSI_PORT="0",
                   ORLU_TEST_CONTROL_FD=str(control_read),
                   ORLU_NATIVE_OVERLAY="on" if args.overlay else "off")
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        if args.match:
            service, started = start_fake_service(os.path.join(ROOT, "build/test/test-ca"))
            helpers.append(service)
            env.update(https_proxy=started["proxy"], no_proxy="", ASAN_OPTIONS="detect_leaks=0",
                       UBSAN_OPTIONS="suppressions=" + os.path.join(ROOT, "tests/shell/gui_ubsan.supp"))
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
        if args.overlay:
            if lines.wait_for(r"^NATIVE_DOTA_FOUND ") is None:
                sys.exit("measure_memory: the overlay did not find the game:\n" +
                         "\n".join(lines.lines))
            measure("overlay over the game", program.pid, args.rest, "orlu-native-ove")
            if args.screenshots:
                save_screenshot(display, os.path.join(args.screenshots, "overlay.png"))
            control.write("tray-menu quit\n")
            control.close()
            program.wait(timeout=PATIENCE)
            program = None
            return
        measure("hidden", program.pid, args.rest)
        if args.screenshots:
            save_screenshot(display, os.path.join(args.screenshots, "hidden.png"))

        start = lines.count()
        control.write("tray-menu desktop\n")
        if lines.wait_for(r"^OVERLAY_SHOW source=tray", start) is None:
            print("measure_memory: no OVERLAY_SHOW line after the tray's \"desktop\"")
        measure("shown", program.pid, args.rest)
        if args.screenshots:
            save_screenshot(display, os.path.join(args.screenshots, "shown.png"))
        if args.match:
            port = lines.wait_for(r"^LOCAL_GSI status=listening address=127\.0\.0\.1:(\d+)$")
            if port is None:
                sys.exit("measure_memory: the program's receiver does not listen")
            game = subprocess.Popen(
                ["node", os.path.join(ROOT, "tools/game-simulator/simulator.mjs"), "--home", home,
                 "--window", args.game, "--gsi-port", port.group(1), "--fast", "--hold"],
                env=dict(env, DISPLAY=display), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                stderr=subprocess.DEVNULL)
            helpers.append(game)
            for raw in game.stdout:
                if b"phase=in_progress" in raw:
                    break
            control.write("tray-menu desktop\n")
            # The page loads the players' data once the match is known; let it settle first.
            time.sleep(args.rest)
            measure("match (10 game-state posts a second)", program.pid, args.rest)
            if args.screenshots:
                save_screenshot(display, os.path.join(args.screenshots, "match.png"))
        control.write("tray-menu quit\n")
        control.close()
        program.wait(timeout=PATIENCE)
        program = None
    finally:
        if program is not None:
            program.kill()
            program.wait()
        for helper in reversed(helpers):
            helper.terminate()
            helper.wait()
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
