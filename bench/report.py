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
import subprocess
import sys

# Peak memory limit: 2.5 MB taken strictly as 2,500,000 bytes.
MEMORY_LIMIT_KIB = 2_500_000 / 1024


def load_groups(results):
    groups = {}
    for name in sorted(os.listdir(results)):
        if name.endswith(".json") and name != "windowed.json":
            with open(os.path.join(results, name)) as f:
                groups[name[:-5]] = json.load(f)["results"]
    return groups


def find(groups, group, needle):
    for row in groups.get(group, []):
        if needle in row["command"]:
            return row
    return None


def ms(seconds):
    return f"{seconds * 1000:.2f}"


def short(command):
    """The command as a reader would type it in bench/work."""
    parts = command.split()
    if parts[0].startswith("/") and parts[0] != "/bin/true":
        parts[0] = os.path.basename(parts[0])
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
    with open(os.path.join(results, "memory.tsv")) as f:
        for line in f:
            label, kib = line.rstrip("\n").split("\t")
            memory.append((label, int(kib)))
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
    out.append("(no shell, page cache warm after the warm-up runs, output to /dev/null); the")
    out.append("commands of one table ran side by side in one hyperfine call with the same")
    out.append("number of runs. Ratios are ratios of medians.\n")
    out.append("| machine | |\n| --- | --- |")
    for key, value in machine(velmora, build_type):
        out.append(f"| {key} | {value} |")
    corpora = os.path.join(os.path.dirname(results), "corpora.txt")
    if os.path.exists(corpora):
        out.append("\nCollections (built from every cookie of /usr/share/games/fortunes):\n")
        with open(corpora) as f:
            for line in f:
                out.append(f"- {line.strip()}")

    titles = {
        "pick-binary": "One pick from the binary collection (15,217 cookies)",
        "pick-text-small": "One pick from the 2.5 MB text collection",
        "pick-text-100m": "One pick from the 100 MB text collection",
        "convert": "Indexing the 2.5 MB collection",
        "pick-text-1g": "One pick from the 1 GB text collection (few runs)",
    }
    for name, rows in groups.items():
        out.append(f"\n## {titles.get(name, name)}\n")
        out.append("| command | runs | min ms | median ms | max ms | mean ms | user ms | sys ms |")
        out.append("| --- | ---: | ---: | ---: | ---: | ---: | ---: | ---: |")
        for row in rows:
            out.append(
                f"| `{short(row['command'])}` | {len(row['times'])} | {ms(row['min'])} | "
                f"{ms(row['median'])} | {ms(row['max'])} | {ms(row['mean'])} | "
                f"{ms(row['user'])} | {ms(row['system'])} |"
            )

    out.append("\n## Peak memory (`/usr/bin/time -v`, largest of five runs)\n")
    out.append("| command | max RSS KiB | MB |\n| --- | ---: | ---: |")
    for label, kib in memory:
        out.append(f"| `{label}` | {kib} | {kib * 1024 / 1e6:.2f} |")

    targets = []

    def ratio_target(what, group, mine, peer, limit, limit_text):
        a, b = find(groups, group, mine), find(groups, group, peer)
        if a is None or b is None:
            targets.append((what, limit_text, "not measured", "no"))
            return
        r = a["median"] / b["median"]
        targets.append(
            (what, limit_text, f"{r:.3f} ({ms(a['median'])} / {ms(b['median'])} ms)",
             "yes" if r <= limit else "**no**")
        )

    ratio_target("`velmora /F`, binary, vs `fortune` on the same cookies", "pick-binary",
                 "bin-small/velmora", "fortune/cookies", 1 / 3, "<= 0.333")
    ratio_target("`velmora /F`, binary, vs `/bin/true`", "pick-binary",
                 "bin-small/velmora", "/bin/true", 1.7, "<= 1.7")
    ratio_target("`velmora /F`, 100 MB text, vs `shuf -n 1`", "pick-text-100m",
                 "text-100m/velmora", "shuf", 1 / 8, "<= 0.125")
    ratio_target("`velmora /F`, 100 MB text, vs `wc -l`", "pick-text-100m",
                 "text-100m/velmora", "wc -l", 1.5, "<= 1.5")
    ratio_target("converting 2.5 MB vs `strfile`", "convert",
                 "velmora_bench_convert", "strfile", 0.5, "<= 0.5")
    mine = [(label, kib) for label, kib in memory if label.endswith("velmora /F")]
    if mine:
        worst = max(kib for _, kib in mine)
        detail = ", ".join(f"{label.split('/')[0]} {kib}" for label, kib in mine)
        targets.append(("peak memory of `velmora /F` (KiB)", "<= 2441 KiB (2.5 MB)", detail,
                        "yes" if worst <= MEMORY_LIMIT_KIB else "**no**"))
    if windowed is None:
        for what, limit in (("first full paint at 80 x 25", "<= 10 ms"),
                            ("bytes for one \"Another One...\"", "<= 600"),
                            ("key answer, 32767-byte quotation, 10,000 files", "<= 5 ms")):
            targets.append((what, limit, "not measured", "no"))
    else:
        for item in windowed["targets"]:
            targets.append((item["what"], item["limit_text"], item["measured"],
                            "yes" if item["met"] else "**no**"))

    out.append("\n## Targets\n")
    out.append("| what | target | measured | met |\n| --- | --- | --- | --- |")
    for row in targets:
        out.append("| " + " | ".join(row) + " |")
    if windowed is not None and windowed.get("notes"):
        out.append("\n## Windowed probes\n")
        for note in windowed["notes"]:
            out.append(f"- {note}")

    with open(out_path, "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
