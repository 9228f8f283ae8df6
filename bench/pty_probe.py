#!/usr/bin/env python3
"""usage: pty_probe.py VELMORA SAMPLES_DIR COOKIES WORK_DIR OUT_JSON

Drives the windowed mode through a pseudo-terminal of 80 x 25 and measures
what a user feels:
  - start to the first full paint: the time from the start of the program to
    the byte after which the emulated screen (pyte) first shows what it shows
    once the program has gone quiet;
  - bytes sent to the terminal for one press of "Another One...";
  - how long each key takes to be answered (its last byte of output) with a
    32767-byte quotation in the text box and 10,000 files in the file list;
  - the CPU time of one Tab in the main window (the kernel's count of the
    process's run time, /proc/PID/task/*/schedstat) against that of one menu
    key (Down, Up) of whiptail and dialog in the same pty, round by round;
  - the first full paint against that of `dialog --msgbox`, round by round.
Each probe runs a copy of the program in a program directory of its own.
"""

import fcntl
import json
import os
import pty
import select
import shutil
import signal
import statistics
import struct
import sys
import termios
import time

try:
    import pyte
except ImportError:  # the probes still count bytes and times without it
    pyte = None

ROWS, COLS = 25, 80
QUIET = 0.25  # seconds without output that end an answer
KEY_QUIET = 0.06


class Session:
    """One run of the program on a pty of its own."""

    def __init__(self, program_dir, argv=None):
        env = {
            "PATH": "/usr/bin:/bin",
            "HOME": program_dir,
            "TERM": "xterm-256color",
            "LANG": "C.UTF-8",
            "LC_ALL": "C.UTF-8",
        }
        argv = argv or [os.path.join(program_dir, "velmora")]
        self.chunks = []  # (time, bytes) of everything the program wrote
        self.start = time.perf_counter()
        pid, fd = pty.fork()
        if pid == 0:
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLS, 0, 0))
            os.chdir("/")
            os.execve(argv[0], argv, env)
        self.pid, self.fd = pid, fd

    def read_until_quiet(self, quiet, limit=10.0):
        """Collects output until none comes for `quiet` seconds."""
        got = []
        deadline = time.perf_counter() + limit
        while time.perf_counter() < deadline:
            ready, _, _ = select.select([self.fd], [], [], quiet)
            if not ready:
                break
            try:
                data = os.read(self.fd, 65536)
            except OSError:
                break
            if not data:
                break
            got.append((time.perf_counter(), data))
        self.chunks.extend(got)
        return got

    def send(self, data):
        t = time.perf_counter()
        os.write(self.fd, data)
        return t

    def close(self):
        try:
            os.kill(self.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            while True:
                ready, _, _ = select.select([self.fd], [], [], 0.5)
                if not ready or not os.read(self.fd, 65536):
                    break
        except OSError:
            pass
        os.waitpid(self.pid, 0)
        os.close(self.fd)


def program_dir(root, name, velmora, files):
    path = os.path.join(root, name)
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    shutil.copy2(velmora, os.path.join(path, "velmora"))
    for file_name, data in files.items():
        with open(os.path.join(path, file_name), "wb") as f:
            f.write(data)
    return path


def first_full_paint(session, chunks):
    """Seconds from the start to the chunk that completes the settled screen."""
    if not chunks:
        return None
    if pyte is None:
        return chunks[-1][0] - session.start
    screen = pyte.Screen(COLS, ROWS)
    stream = pyte.ByteStream(screen)
    displays = []
    for _, data in chunks:
        stream.feed(data)
        displays.append(list(screen.display))
    for (t, _), display in zip(chunks, displays):
        if display == displays[-1]:
            return t - session.start
    return chunks[-1][0] - session.start


def screen_text(chunks):
    if pyte is None:
        return ""
    screen = pyte.Screen(COLS, ROWS)
    stream = pyte.ByteStream(screen)
    for _, data in chunks:
        stream.feed(data)
    return "\n".join(screen.display)


def probe_first_paint(root, velmora, collection, runs=20):
    files = {"QUOTE.FIL": b"DEFAULT.DAT\r\n", "DEFAULT.DAT": collection}
    path = program_dir(root, "paint", velmora, files)
    times, last_screen = [], ""
    for _ in range(runs):
        s = Session(path)
        chunks = s.read_until_quiet(QUIET)
        t = first_full_paint(s, chunks)
        last_screen = screen_text(chunks)
        s.close()
        if t is not None:
            times.append(t * 1000)
    return times, last_screen


def probe_another(root, velmora, name, collection, presses=30):
    files = {"QUOTE.FIL": b"DEFAULT.DAT\r\n", "DEFAULT.DAT": collection}
    path = program_dir(root, "another-" + name, velmora, files)
    s = Session(path)
    s.read_until_quiet(QUIET)
    counts = []
    # "Another One..." holds the focus when the window opens: Enter presses it.
    for _ in range(presses):
        s.send(b"\r")
        got = s.read_until_quiet(QUIET)
        counts.append(sum(len(d) for _, d in got))
    s.close()
    return counts


def cpu_ns(pid):
    """CPU time the process has used, in nanoseconds (/proc/PID/schedstat)."""
    with open(f"/proc/{pid}/schedstat") as f:
        return int(f.read().split()[0])


def probe_another_cpu(root, velmora, collection_path, presses=60):
    """CPU time of one "Another One..." over a large text collection, in ms:
    the whole program's, from the press to the end of its answer, after the
    first pick (which counts the collection) has been shown."""
    path = program_dir(root, "another-cpu", velmora, {"QUOTE.FIL": b"DEFAULT.DAT\r\n"})
    os.link(collection_path, os.path.join(path, "DEFAULT.DAT"))
    s = Session(path)
    s.read_until_quiet(QUIET)
    times = []
    for _ in range(presses):
        before = cpu_ns(s.pid)
        s.send(b"\r")
        s.read_until_quiet(KEY_QUIET)
        times.append((cpu_ns(s.pid) - before) / 1e6)
    s.close()
    return times


def probe_keys(root, velmora):
    words = b"Brevity is the soul of wit. "
    quotation = (words * (32767 // len(words) + 1))[:32767]
    files = {"QUOTE.FIL": b"LONG.DAT\r\n", "LONG.DAT": b"One long quotation\r\n" + quotation + b"\r\n"}
    path = program_dir(root, "keys", velmora, files)
    for i in range(10000 - 1):
        open(os.path.join(path, f"Q{i:05d}.DAT"), "wb").close()
    s = Session(path)
    s.read_until_quiet(QUIET)
    answers = {}

    def key(label, data):
        t = s.send(data)
        got = s.read_until_quiet(KEY_QUIET)
        if got:
            answers.setdefault(label, []).append((got[-1][0] - t) * 1000)
        else:
            answers.setdefault(label, []).append(None)

    # The main window: move the focus between its buttons, and turn the mouse
    # wheel over the text box that holds the long quotation (SGR mouse
    # reports, row 11 and column 31 counted from 1).
    for _ in range(6):
        key("Tab (main window)", b"\t")
    for _ in range(5):
        key("wheel down (text box)", b"\x1b[<65;31;11M")
    for _ in range(5):
        key("wheel up (text box)", b"\x1b[<64;31;11M")
    # File menu, then "New Quote File": its list holds the 10,000 files.
    key("Alt+F (open File menu)", b"\x1bf")
    key("Enter (New Quote File)", b"\r")
    for _ in range(10):
        key("Down (file list)", b"\x1b[B")
    for _ in range(5):
        key("PgDn (file list)", b"\x1b[6~")
    key("End (file list)", b"\x1b[F")
    key("Home (file list)", b"\x1b[H")
    screen = screen_text(s.chunks)
    s.close()
    return answers, screen


def cpu_ns(pid):
    """The run time of all the process's threads so far, in nanoseconds."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
        except (OSError, ValueError, IndexError):
            pass
    return total


def key_cpu(session, keys, presses):
    """Microseconds of CPU for each press, the keys taken in turn."""
    session.read_until_quiet(QUIET)
    used = []
    for i in range(presses):
        before = cpu_ns(session.pid)
        session.send(keys[i % len(keys)])
        session.read_until_quiet(KEY_QUIET)
        used.append((cpu_ns(session.pid) - before) / 1000)
    return used


MENU_ITEMS = [str(n) for i in range(1, 11) for n in (i, f"Entry number {i}")]
PEER_MENUS = {
    "whiptail": ["whiptail", "--menu", "Choose one", "20", "60", "10"] + MENU_ITEMS,
    "dialog": ["dialog", "--menu", "Choose one", "20", "60", "10"] + MENU_ITEMS,
}
# The keys that move each menu's highlight: Down and Up in turn; dialog
# leaves on an arrow's sequence arriving in one read (its Esc), so there the
# tags 2 and 3 in turn, which select those entries.
PEER_KEYS = {"whiptail": [b"\x1b[B", b"\x1b[A"], "dialog": [b"2", b"3"]}


def probe_tab_cpu(root, velmora, collection, rounds=7, presses=40):
    """Per round: the median CPU of a Tab, and of each peer's menu key."""
    files = {"QUOTE.FIL": b"DEFAULT.DAT\r\n", "DEFAULT.DAT": collection}
    path = program_dir(root, "tab-cpu", velmora, files)
    peers = {name: argv for name, argv in PEER_MENUS.items() if shutil.which(argv[0])}
    medians = {"velmora": []}
    medians.update({name: [] for name in peers})
    for _ in range(rounds):
        s = Session(path)
        medians["velmora"].append(statistics.median(key_cpu(s, [b"\t"], presses)))
        s.close()
        for name, argv in peers.items():
            s = Session(path, [shutil.which(argv[0])] + argv[1:])
            medians[name].append(statistics.median(key_cpu(s, PEER_KEYS[name], presses)))
            s.close()
    return medians


def probe_first_paint_peer(root, velmora, collection, rounds=5, starts=6):
    """Per round: the median first full paint of the program and of dialog --msgbox."""
    files = {"QUOTE.FIL": b"DEFAULT.DAT\r\n", "DEFAULT.DAT": collection}
    path = program_dir(root, "paint-peer", velmora, files)
    dialog = shutil.which("dialog")
    argv = [dialog, "--msgbox", "A quotation in a box, with its OK button below.", "10", "50"]
    medians = {"velmora": [], "dialog": []}
    for _ in range(rounds):
        for name, command in (("velmora", None), ("dialog", argv)):
            times = []
            for _ in range(starts):
                s = Session(path, command)
                t = first_full_paint(s, s.read_until_quiet(QUIET))
                s.close()
                if t is not None:
                    times.append(t * 1000)
            medians[name].append(statistics.median(times) if times else None)
    return medians


def ratio_row(what, limit, mine, peer, unit):
    """A target row: the median over the rounds of the ratio of the medians."""
    pairs = [(a, b) for a, b in zip(mine, peer) if a is not None and b]
    if not pairs:
        return {"what": what, "limit_text": f"<= {limit} x", "measured": "not measured",
                "met": False}
    ratios = [a / b for a, b in pairs]
    r = statistics.median(ratios)
    places = 2 if unit == "ms" else 0
    detail = (f"{r:.3f} (rounds: " + ", ".join(f"{x:.3f}" for x in ratios) + "; medians "
              + ", ".join(f"{a:.{places}f}/{b:.{places}f}" for a, b in pairs) + f" {unit})")
    return {"what": what, "limit_text": f"<= {limit} x", "measured": detail, "met": r <= limit}


def summary(values):
    values = [v for v in values if v is not None]
    if not values:
        return "none"
    return f"min {min(values):.2f}, median {statistics.median(values):.2f}, max {max(values):.2f}"


def main():
    velmora, samples_dir, cookies, root, out_path = sys.argv[1:6]
    # The large text collection "Another One..." is timed over, when given.
    large = sys.argv[6] if len(sys.argv) > 6 else None
    os.makedirs(root, exist_ok=True)
    notes, targets = [], []
    if pyte is None:
        notes.append("pyte missing: first paint taken as the end of the first burst of output")

    sample = open(os.path.join(samples_dir, "DEFAULT.DAT"), "rb").read()
    paint, paint_screen = probe_first_paint(root, velmora, sample)
    if paint:
        med = statistics.median(paint)
        targets.append({"what": "first full paint at 80 x 25 (ms)", "limit_text": "<= 3 ms",
                        "measured": f"median {med:.2f} ({summary(paint)}, {len(paint)} starts)",
                        "met": med <= 3})
    if pyte is not None and "Another One" not in paint_screen:
        raise SystemExit("the windowed mode did not show the main window:\n" + paint_screen)
    notes.append("first paint shows:\n\n```\n" + paint_screen + "\n```")

    another = probe_another(root, velmora, "sample", sample)
    with open(cookies, "rb") as f:
        another_cookies = probe_another(root, velmora, "cookies", f.read())
    med = statistics.median(another)
    targets.append({"what": "bytes for one \"Another One...\" (shipped DEFAULT.DAT)",
                    "limit_text": "<= 600", "met": max(another) <= 600,
                    "measured": f"median {med:.0f}, max {max(another)} ({len(another)} presses)"})
    med = statistics.median(another_cookies)
    targets.append({"what": "bytes for one \"Another One...\" (fortune cookies)",
                    "limit_text": "<= 600", "met": max(another_cookies) <= 600,
                    "measured": f"median {med:.0f}, max {max(another_cookies)} "
                                f"({len(another_cookies)} presses)"})

    another_cpu = None
    if large:
        another_cpu = probe_another_cpu(root, velmora, large)
        notes.append(f"\"Another One...\" CPU, 100 MB text collection: {summary(another_cpu)} ms "
                     f"({len(another_cpu)} presses)")

    answers, key_screen = probe_keys(root, velmora)
    worst = 0.0
    for label, values in answers.items():
        notes.append(f"key {label}: {summary(values)} ms")
        if any(v is None for v in values):
            notes.append(f"key {label}: {values.count(None)} presses drew nothing")
        worst = max([worst] + [v for v in values if v is not None])
    targets.append({"what": "slowest key answer, 32767-byte quotation, 10,000 files (ms)",
                    "limit_text": "<= 5 ms", "measured": f"{worst:.2f}", "met": worst <= 5})

    cpu = probe_tab_cpu(root, velmora, sample)
    for name in PEER_MENUS:
        if name in cpu:
            targets.append(ratio_row(f"a Tab's CPU in the windows, 80 x 25, vs a `{name}` menu key",
                                     1.0, cpu["velmora"], cpu[name], "us"))
        else:
            notes.append(f"{name} missing: the Tab's CPU not compared with it")
    if another_cpu:
        # One "Another One..." over 100 MB beside one whiptail menu key: the
        # median of the presses against the median of whiptail's rounds.
        what = "CPU of one \"Another One...\", 100 MB text, vs a `whiptail` menu key"
        mine = statistics.median(another_cpu)
        peer = [v for v in cpu.get("whiptail", []) if v]
        if peer:
            peer_ms = statistics.median(peer) / 1000
            r = mine / peer_ms
            targets.append({"what": what, "limit_text": "<= 1.5 x", "met": r <= 1.5,
                            "measured": f"{r:.3f} (medians {mine:.3f} / {peer_ms:.3f} ms)"})
        else:
            targets.append({"what": what, "limit_text": "<= 1.5 x", "met": False,
                            "measured": f"whiptail missing; median {mine:.3f} ms"})
    if shutil.which("dialog"):
        paint_peer = probe_first_paint_peer(root, velmora, sample)
        targets.append(ratio_row("first paint, 80 x 25, the sample collection, vs "
                                 "`dialog --msgbox`", 0.8, paint_peer["velmora"],
                                 paint_peer["dialog"], "ms"))
    else:
        notes.append("dialog missing: the first paint not compared with it")
    notes.append("screen after the key probe:\n\n```\n" + key_screen + "\n```")

    with open(out_path, "w") as f:
        json.dump({"targets": targets, "notes": notes}, f, indent=1)
    shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
