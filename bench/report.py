#!/usr/bin/env python3
"""usage: report.py RESULTS_DIR RESULTS_MD VELMORA BUILD_TYPE

Turns the hyperfine exports, the peak memory table and the windowed probes of
RESULTS_DIR into the Markdown report RESULTS_MD: every timed command with min,
median and max, the peak memory of every case, and each target with the ratio
of medians measured side by side in one hyperfine run.
"""

import datetime
import json
import os
import platform
import statistics
import subprocess
import sys

# Peak memory limit of every pick: 2 MB taken strictly as 2,000,000 bytes.
MEMORY_LIMIT_KIB = 2_000_000 / 1024



def table_row(cells):
    """A Markdown table row; a "|" inside a cell (a pipeline) is escaped."""
    return "| " + " | ".join(str(c).replace("|", "\\|") for c in cells) + " |"

def load_groups(results):
    """{group: [round results, ...]} from NAME.roundN.json, rounds in order."""
    groups = {}
    for name in sorted(os.listdir(results)):
        if not name.endswith(".json") or ".round" not in name:
            continue
        group, round_text = name[:-5].rsplit(".round", 1)
        with open(os.path.join(results, name)) as f:
            groups.setdefault(group, []).append((int(round_text), json.load(f)["results"]))
    return {g: [r for _, r in sorted(rounds, key=lambda x: x[0])] for g, rounds in groups.items()}


def find(rounds, needle):
    """The rows of the command `needle` names, one per round: the command
    itself, else the one command ending with it, else the one containing it.
    The order of the commands changes from round to round, so a needle that
    names two commands is an error rather than the first of them."""
    rows = []
    for results in rounds:
        commands = [row["command"] for row in results]
        for test in (lambda c: c == needle, lambda c: c.endswith(needle),
                     lambda c: needle in c):
            hits = [row for row in results if test(row["command"])]
            if hits:
                break
        if len(hits) > 1:
            raise SystemExit(f"report.py: {needle!r} names more than one of {commands}")
        rows.extend(hits)
    return rows


def ms(seconds):
    return f"{seconds * 1000:.2f}"


def short(command):
    """The command as a reader would type it in bench/work."""
    parts = command.split()
    if parts[0].startswith("/") and parts[0] != "/bin/true":
        parts[0] = os.path.basename(parts[0])
    parts = [os.path.basename(p) if p.endswith(".sh") or "/build" in p else p for p in parts]
    files = [p for p in parts if p.startswith("/usr/share/games/fortunes/")]
    if len(files) > 3:
        # Every Debian cookie file: counted, not named forty times.
        parts = [p for p in parts if p not in files] + [f"({len(files)} cookie files)"]
    return " ".join(parts)


def machine(velmora, build_type):
    cpu = "unknown"
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    cpu = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    ldd = subprocess.run(["ldd", velmora], capture_output=True, text=True)
    libs = ldd.stdout.strip()
    if "not a dynamic executable" in (ldd.stdout + ldd.stderr) or "statically linked" in libs:
        linkage = "static executable"
    else:
        names = [line.split()[0] for line in libs.splitlines() if line.strip()]
        linkage = "dynamic: " + ", ".join(names)
    compiler = subprocess.run(["c++", "--version"], capture_output=True, text=True).stdout
    return [
        ("date (UTC)", datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M")),
        ("cores", str(os.cpu_count())),
        ("CPU", cpu),
        ("kernel", platform.release()),
        ("compiler", compiler.splitlines()[0] if compiler else "unknown"),
        ("build type", build_type),
        ("velmora", f"{os.path.getsize(velmora)} bytes, {linkage}"),
    ]


def main():
    results, out_path, velmora, build_type = sys.argv[1:5]
    groups = load_groups(results)
    memory = []
    # To the page, by label: the resident set at its largest, and its
    # anonymous and file pages then (bench/peak_memory.c).
    exact = {}
    with open(os.path.join(results, "memory.tsv")) as f:
        for line in f:
            label, kib, *pages = line.rstrip("\n").split("\t")
            memory.append((label, int(kib)))
            if len(pages) == 3 and int(pages[0]) > 0:
                exact[label] = tuple(int(p) for p in pages)
    syscalls = []
    faults = {}  # page faults of one run, by command
    syscalls_path = os.path.join(results, "syscalls.tsv")
    if os.path.exists(syscalls_path):
        with open(syscalls_path) as f:
            for line in f:
                label, count, *more = line.rstrip("\n").split("\t")
                syscalls.append((label, int(count) if count else None))
                if more and more[0].isdigit():
                    faults[label] = int(more[0])
    windowed = None
    windowed_path = os.path.join(results, "windowed.json")
    if os.path.exists(windowed_path):
        with open(windowed_path) as f:
            windowed = json.load(f)

    out = []
    out.append("# Benchmark results\n")
    out.append("Written by `make bench` (`bash bench/run.sh`). Every command runs in `bench/work/`;")
    out.append("each `velmora` is a copy of the build in its own program directory, with a")
    out.append("QUOTE.FIL naming the collection beside it. Timings come from `hyperfine -N`")
    out.append("(no shell, page cache warm after the warm-up runs, output to /dev/null). The")
    out.append("commands of one table ran side by side in one hyperfine call per round, with")
    out.append("the same number of runs; a ratio is the median over the rounds of the ratio")
    out.append("of the two commands' medians in one round. Other work shared the machine")
    out.append("(see the load averages), so single runs scatter; the rounds show how far.")
    out.append("The binary picks are timed a second time run by run in turn")
    out.append("(`bench/interleave.c`: one run of each command, then the next pass, the order")
    out.append("rotated every pass), so that a drift of the machine's speed lands on every")
    out.append("command of a ratio alike; their targets are given both ways.\n")
    out.append("| machine | |\n| --- | --- |")
    for key, value in machine(velmora, build_type):
        out.append(f"| {key} | {value} |")
    for when in ("before", "after"):
        path = os.path.join(results, f"load-{when}.txt")
        if os.path.exists(path):
            with open(path) as f:
                out.append(f"| load average {when} the timings | {' '.join(f.read().split()[:3])} |")
    corpora = os.path.join(os.path.dirname(results), "corpora.txt")
    if os.path.exists(corpora):
        out.append("\nCollections (built from every cookie of /usr/share/games/fortunes):\n")
        with open(corpora) as f:
            for line in f:
                out.append(f"- {line.strip()}")

    titles = {
        "pick-binary": "One pick from the binary collection (15,217 cookies)",
        "pick-binary-interleaved": ("One pick from the binary collection, run by run in turn "
                                    "(`bench/interleave.c`)"),
        "quote-out": ("One pick from the binary collection into quote.out, as it ships "
                      "(unsynced) and synced (`bench/quote_out.cpp`)"),
        "pick-text-small": "One pick from the 2.5 MB text collection",
        "pick-text-100m": "One pick from the 100 MB text collection",
        "convert": "Indexing the 2.5 MB collection",
        "pick-text-1g": "One pick from the 1 GB text collection (few runs)",
        "tool-import": ("Every Debian cookie file into one binary collection: "
                        "`velmora-tool import -o` and `convert`, against `strfile` on each file"),
        "pick-binary-32k-interleaved": ("One pick from a binary collection of 32,767 entries, "
                                        "the most it holds, run by run in turn"),
        "check": ("`velmora-tool check` of the 2.5 MB text collection beside the line counts "
                  "of `grep -c`, awk and `wc -l`, run by run in turn (output to a file)"),
        "check-25m": "The same over the 25 MB text collection",
        "pick-count-text": ("1,000 picks in one run from the 2.5 MB text collection, beside "
                            "`shuf -r -n 1000`, run by run in turn"),
        "check-100m": "The same over the 100 MB text collection",
        "find": ("`velmora-tool find` of the 2.5 MB text collection beside `grep -c` with the "
                 "same pattern, run by run in turn (output to a file)"),
        "find-25m": "The same over the 25 MB text collection",
        "pick-match": ("`velmora-tool pick --match` from the 2.5 MB text collection beside "
                       "`grep PATTERN | shuf -n 1` (`bench/grep_shuf.sh`), run by run in turn"),
        "pick-match-25m": "The same from the 25 MB text collection",
    }
    order = ["pick-binary", "pick-binary-interleaved", "pick-binary-32k-interleaved", "quote-out",
             "pick-text-small", "pick-text-100m", "pick-text-1g", "convert", "convert-fresh",
             "tool-import", "pick-count-text", "check", "check-25m", "check-100m", "find",
             "find-25m", "pick-match", "pick-match-25m"]
    titles["convert"] = "Indexing the 2.5 MB collection, over the previous run's output"
    titles["convert-fresh"] = "Indexing the 2.5 MB collection, outputs removed before each run"
    for name in sorted(groups, key=lambda g: order.index(g) if g in order else len(order)):
        rounds = groups[name]
        out.append(f"\n## {titles.get(name, name)}\n")
        out.append(f"{len(rounds)} round(s); min, median and max over the runs of all rounds, "
                   "then the median of each round.\n")
        out.append("| command | runs | min ms | median ms | max ms | user ms | sys ms | round medians ms |")
        out.append("| --- | ---: | ---: | ---: | ---: | ---: | ---: | --- |")
        for first in rounds[0]:
            rows = find(rounds, first["command"])
            times = sorted(t for row in rows for t in row["times"])
            user = statistics.mean(row["user"] for row in rows)
            system = statistics.mean(row["system"] for row in rows)
            out.append(
                f"| `{short(first['command'])}` | {len(times)} | {ms(times[0])} | "
                f"{ms(statistics.median(times))} | {ms(times[-1])} | {ms(user)} | {ms(system)} | "
                + ", ".join(ms(row["median"]) for row in rows) + " |"
            )

    if syscalls:
        out.append("\n## System calls of one run (`strace -f -c`, execve and exit included)"
                   " and page faults (`/usr/bin/time -f %R`, the child from the fork on)\n")
        out.append("| command | system calls | page faults |\n| --- | ---: | ---: |")
        for label, count in syscalls:
            out.append(f"| `{label}` | {count if count is not None else 'not counted'} | "
                       f"{faults.get(label, 'not counted')} |")

    out.append("\n## Peak memory (largest of five runs)\n")
    out.append("`/usr/bin/time -v`'s maximum resident set is the kernel's high-water mark, "
               "which sums per-CPU counters folded in 32 pages at a time: it moves in steps "
               "of 128 KiB. Beside it the resident set at its largest to the page "
               "(`bench/peak_memory.c`, read from smaps_rollup wherever it can shrink), "
               "with its anonymous pages (heap, stack, buffers) and the pages of files "
               "mapped in (the program's code and data).\n")
    out.append("| command | max RSS KiB (`time -v`) | MB | to the page KiB | anonymous KiB "
               "| file KiB |\n| --- | ---: | ---: | ---: | ---: | ---: |")
    for label, kib in memory:
        rss, anonymous, file_pages = exact.get(label, ("-", "-", "-"))
        out.append(f"| `{label}` | {kib} | {kib * 1024 / 1e6:.2f} | {rss} | {anonymous} "
                   f"| {file_pages} |")

    targets = []

    def ratio_target(what, group, mine, peer, limit, limit_text):
        a, b = find(groups.get(group, []), mine), find(groups.get(group, []), peer)
        if not a or len(a) != len(b):
            targets.append((what, limit_text, "not measured", "no"))
            return
        ratios = [x["median"] / y["median"] for x, y in zip(a, b)]
        r = statistics.median(ratios)
        detail = (f"{r:.3f} (rounds: " + ", ".join(f"{x:.3f}" for x in ratios) + "; "
                  f"{ms(statistics.median(x['median'] for x in a))} / "
                  f"{ms(statistics.median(y['median'] for y in b))} ms)")
        targets.append((what, limit_text, detail, "yes" if r <= limit else "**no**"))

    # The binary picks' targets, from hyperfine's rounds and from the rounds
    # run by run in turn.
    binary_targets = (
        ("`velmora /F`, binary, vs `fortune` on the same cookies", "bin-small/velmora /F",
         "games/fortune fortune/cookies", 1 / 4, "<= 0.25"),
        ("`velmora /F`, binary, vs `/bin/true`", "bin-small/velmora /F", "/bin/true", 1.15,
         "<= 1.15"),
        ("`velmora-tool pick`, binary, vs `fortune` on the same cookies",
         "bin-small/velmora-tool pick", "games/fortune fortune/cookies", 1 / 3, "<= 0.333"),
        ("`velmora-tool pick`, binary, vs `/bin/true`", "bin-small/velmora-tool pick",
         "/bin/true", 1.2, "<= 1.2"))
    binary_targets += (
        ("`velmora-tool pick` of the indexed cookie file in place vs `fortune` on it",
         "bin-small/velmora-tool pick fortune/cookies", "games/fortune fortune/cookies", 1 / 3,
         "<= 0.333"),)
    for group, suffix in (("pick-binary", ""), ("pick-binary-interleaved", ", run by run")):
        for what, mine, peer, limit, limit_text in binary_targets:
            ratio_target(what + suffix, group, mine, peer, limit, limit_text)
    ratio_target("`velmora /F`, binary, 32,767 entries, vs `floor_pick`, run by run",
                 "pick-binary-32k-interleaved", "bin-32k/velmora /F", "floor-32k/floor_pick", 1.05,
                 "<= 1.05")
    ratio_target("`velmora /F`, binary, 32,767 entries, vs `fortune`, run by run",
                 "pick-binary-32k-interleaved", "bin-32k/velmora /F", "fortune/cookies-32k", 1 / 4,
                 "<= 0.25")
    counted = dict(syscalls)
    for mine, floor in (("bin-small/velmora /F", "floor/floor_pick"),
                        ("bin-32k/velmora /F", "floor/floor_pick")):
        what = f"system calls of `{mine}` beside `{floor}`'s"
        if counted.get(mine) is None or counted.get(floor) is None:
            targets.append((what, "within 10", "not measured", "no"))
        else:
            more = counted[mine] - counted[floor]
            targets.append((what, "within 10", f"{counted[mine]} vs {counted[floor]} ({more:+d})",
                            "yes" if more <= 10 else "**no**"))
    ratio_target("`velmora-tool check`, 100 MB text, vs `wc -l`, run by run", "check-100m",
                 "velmora-tool check cookies-100m.dat", "wc -l cookies-100m.dat", 2, "<= 2")
    ratio_target("`velmora-tool find`, 25 MB text, vs `grep -c`, run by run (output to a file)",
                 "find-25m", "velmora-tool find love cookies-25m.dat",
                 "grep -c love cookies-25m.dat", 3, "<= 3")
    for size, size_name in (("", "2.5 MB"), ("-25m", "25 MB")):
        ratio_target(f"`velmora-tool pick --match`, {size_name} text, vs "
                     "`grep PATTERN | shuf -n 1`, run by run", "pick-match" + size,
                     f"velmora-tool pick --match love cookies{size}.dat",
                     f"grep_shuf.sh love cookies{size}.dat", 2, "<= 2")
    ratio_target("`velmora-tool pick --short` vs a plain pick, binary", "pick-binary",
                 "bin-small/velmora-tool pick --short", "bin-small/velmora-tool pick", 1.3,
                 "<= 1.3")
    ratio_target("`velmora /F`, 100 MB text, vs `shuf -n 1`", "pick-text-100m",
                 "text-100m/velmora /F", "shuf", 1 / 10, "<= 0.1")
    ratio_target("`velmora /F`, 100 MB text, vs `wc -l`", "pick-text-100m",
                 "text-100m/velmora /F", "wc -l", 0.8, "<= 0.8")
    ratio_target("converting 2.5 MB vs `strfile`, over the previous output", "convert",
                 "velmora_bench_convert", "strfile", 0.5, "<= 0.5")
    ratio_target("converting 2.5 MB vs `strfile`, fresh outputs", "convert-fresh",
                 "velmora_bench_convert", "strfile", 0.5, "<= 0.5")
    ratio_target("`velmora-tool import` + `convert` of every Debian cookie file vs `strfile`",
                 "tool-import", "tool_import.sh", "strfile_all.sh", 0.5, "<= 0.5")
    # The dynamic build and the floor against the same targets, for comparison
    # only: the targets hold for the shipped program.
    compare = []
    for what, group, mine, peer in (
            ("`velmora-dynamic /F`, binary, vs `/bin/true`", "pick-binary",
             "bin-small-dynamic/velmora /F", "/bin/true"),
            ("`velmora-dynamic /F`, binary, vs `fortune`", "pick-binary",
             "bin-small-dynamic/velmora /F", "games/fortune fortune/cookies"),
            ("`floor_pick`, binary, vs `/bin/true`", "pick-binary", "floor/floor_pick",
             "/bin/true"),
            ("`velmora /F`, binary, vs `floor_pick`", "pick-binary", "bin-small/velmora /F",
             "floor/floor_pick"),
            ("`velmora-tool pick`, binary, vs `floor_pick`", "pick-binary",
             "bin-small/velmora-tool pick", "floor/floor_pick"),
            ("`velmora-dynamic /F`, binary, vs `/bin/true`, run by run",
             "pick-binary-interleaved", "bin-small-dynamic/velmora /F", "/bin/true"),
            ("`floor_pick`, binary, vs `/bin/true`, run by run", "pick-binary-interleaved",
             "floor/floor_pick", "/bin/true"),
            ("`velmora /F`, binary, vs `floor_pick`, run by run", "pick-binary-interleaved",
             "bin-small/velmora /F", "floor/floor_pick"),
            ("`/F` with quote.out synced vs as it ships (unsynced)", "quote-out",
             "quote-out-synced", "quote-out-unsynced"),
            ("the quote.out front end, unsynced, vs `velmora /F`", "quote-out",
             "quote-out-unsynced", "bin-small/velmora /F"),
            ("`velmora-dynamic /F`, 100 MB text, vs `wc -l`", "pick-text-100m",
             "text-100m-dynamic/velmora /F", "wc -l"),
            ("`velmora /F`, 100 MB text, vs `cat`", "pick-text-100m", "text-100m/velmora /F",
             "cat cookies-100m.dat"),
            ("`floor_pick`, 32,767 entries, vs `/bin/true`, run by run",
             "pick-binary-32k-interleaved", "floor-32k/floor_pick", "/bin/true"),
            ("`velmora /F`, 32,767 entries, vs `/bin/true`, run by run",
             "pick-binary-32k-interleaved", "bin-32k/velmora /F", "/bin/true")) + tuple(
            (f"`velmora-tool check`, {size_name} text, vs `{peer}`, run by run",
             "check" + size, f"velmora-tool check cookies{size}.dat", f"{peer} cookies{size}.dat")
            for size, size_name in (("", "2.5 MB"), ("-25m", "25 MB"), ("-100m", "100 MB"))
            for peer in ("grep -c ^", "awk END{print(NR)}", "wc -l")) + tuple(
            (f"`velmora-tool find{option}`, {size_name} text, vs `grep -c{option}`, run by run",
             "find" + size, f"velmora-tool find{option} love cookies{size}.dat",
             f"grep -c{option} love cookies{size}.dat")
            for size, size_name in (("", "2.5 MB"), ("-25m", "25 MB"))
            for option in ("", " -i")
            if (size, option) != ("-25m", "")):
        a = find(groups.get(group, []), mine)
        b = find(groups.get(group, []), peer)
        if a and b and len(a) == len(b):
            ratios = [x["median"] / y["median"] for x, y in zip(a, b)]
            compare.append((what, f"{statistics.median(ratios):.3f} (rounds: "
                            + ", ".join(f"{x:.3f}" for x in ratios) + ")"))
    peaks = dict(memory)
    for size, size_name in (("", "2.5 MB"), ("-25m", "25 MB")):
        for what, mine, peer in (
                ("find", f"velmora-tool find love cookies{size}.dat",
                 f"grep -c love cookies{size}.dat"),
                ("pick --match", f"velmora-tool pick --match love cookies{size}.dat",
                 f"sh grep_shuf.sh love cookies{size}.dat")):
            if mine in peaks and peer in peaks:
                compare.append((f"peak memory of `velmora-tool {what}`, {size_name} text, vs "
                                f"`{peer.split(' love')[0]}`",
                                f"{peaks[mine]} vs {peaks[peer]} KiB "
                                f"({peaks[mine] / peaks[peer]:.2f} x)"))
    ratio_target("`velmora-tool pick --count 1000`, 2.5 MB text, vs `shuf -r -n 1000`, "
                 "run by run", "pick-count-text", "velmora-tool pick --count 1000",
                 "shuf -r -n 1000", 1, "<= 1")
    for many, one in (("text-small/velmora-tool pick --count 10000 cookies.dat",
                       "text-small/velmora-tool pick cookies.dat"),
                      ("text-100m/velmora-tool pick --count 10000",
                       "text-100m/velmora-tool pick")):
        # To the page where it was measured: a twentieth of a pick is less
        # than one step of time's figure.
        what = f"peak memory of `{many}` vs `{one}`"
        if many in exact and one in exact:
            (a, a_anon, a_file), (b, b_anon, b_file) = exact[many], exact[one]
            r = a / b
            targets.append((what + ", to the page", "<= 1.05",
                            f"{r:.3f} ({a} / {b} KiB; anonymous {a_anon} / {b_anon}, "
                            f"file {a_file} / {b_file}; `time -v` {peaks.get(many)} / "
                            f"{peaks.get(one)})", "yes" if r <= 1.05 else "**no**"))
        elif not peaks.get(many) or not peaks.get(one):
            targets.append((what, "<= 1.05", "not measured", "no"))
        else:
            r = peaks[many] / peaks[one]
            targets.append((what, "<= 1.05", f"{r:.3f} ({peaks[many]} / {peaks[one]} KiB)",
                            "yes" if r <= 1.05 else "**no**"))
    picks = [(label, kib) for label, kib in memory
             if (label.endswith("velmora /F") or "velmora-tool pick" in label)
             and "-dynamic/" not in label]
    if picks:
        worst = max(kib for _, kib in picks)
        detail = ", ".join(f"{label.replace(' /F', '')} {kib}" for label, kib in picks)
        targets.append(("peak memory of every pick (KiB)", "<= 1953 KiB (2 MB)", detail,
                        "yes" if worst <= MEMORY_LIMIT_KIB else "**no**"))
    if windowed is None:
        for what, limit in (("first full paint at 80 x 25", "<= 3 ms"),
                            ("bytes for one \"Another One...\"", "<= 600"),
                            ("key answer, 32767-byte quotation, 10,000 files", "<= 5 ms"),
                            ("a Tab's CPU in the windows, 80 x 25, vs a `whiptail` menu key",
                             "<= 1.0 x"),
                            ("a Tab's CPU in the windows, 80 x 25, vs a `dialog` menu key",
                             "<= 1.0 x"),
                            ("first paint, 80 x 25, the sample collection, vs `dialog --msgbox`",
                             "<= 0.8 x")):
            targets.append((what, limit, "not measured", "no"))
    else:
        for item in windowed["targets"]:
            targets.append((item["what"], item["limit_text"], item["measured"],
                            "yes" if item["met"] else "**no**"))

    out.append("\n## Targets\n")
    out.append("| what | target | measured | met |\n| --- | --- | --- | --- |")
    for row in targets:
        out.append(table_row(row))
    if compare:
        out.append("\nBeside the targets (ratios of medians, same rounds):\n")
        out.append("| what | measured |\n| --- | --- |")
        for row in compare:
            out.append(table_row(row))
    if windowed is not None and windowed.get("notes"):
        out.append("\n## Windowed probes\n")
        for note in windowed["notes"]:
            out.append(f"- {note}")

    with open(out_path, "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
