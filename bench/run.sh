#!/usr/bin/env bash
# `make bench`: times Velmora's file-output mode and its converter side by side
# with the tools a user would pick instead, on collections built from Debian's
# fortune cookies, measures peak memory, and writes bench/RESULTS.md. The
# shipped program (static with VELMORA_STATIC, the default) is timed beside
# velmora-dynamic, the same objects with a shared C library, and beside
# floor_pick, a static C program that does only what a binary pick must.
# velmora-tool, linked as velmora is, is timed in the same groups: its pick
# beside /F, fortune and /bin/true, its pick of fortune's indexed cookie file
# in place beside fortune on the same file, its import and convert of every
# Debian cookie file beside strfile on the same files, its check of a text
# collection beside `grep -c`, awk and `wc -l` on the same file, its find
# beside `grep -c` and its pick --match beside `grep | shuf -n 1`. /F's system
# calls are counted beside floor_pick's and /bin/true's (strace).
#
# Knobs (environment): BENCH_BUILD (build directory, default build-bench),
# BENCH_BUILD_TYPE (RelWithDebInfo, what `make` builds; Release measured the
# same), BENCH_ROUNDS (hyperfine calls per group, 10), and the runs of every
# command in one round: BENCH_FAST_RUNS (the millisecond commands, 150),
# BENCH_SLOW_RUNS (over the 100 MB files, and the imports, 10),
# BENCH_CONVERT_RUNS (30); BENCH_SKIP_HUGE=1 (no 1 GB memory check),
# BENCH_SKIP_WINDOWS=1 (no windowed-mode probes).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")
work=$here/work
build=${BENCH_BUILD:-$root/build-bench}
build_type=${BENCH_BUILD_TYPE:-RelWithDebInfo}
fast_runs=${BENCH_FAST_RUNS:-150}
slow_runs=${BENCH_SLOW_RUNS:-10}
convert_runs=${BENCH_CONVERT_RUNS:-30}
rounds=${BENCH_ROUNDS:-10}
fortune_data=/usr/share/games/fortunes
fortune=/usr/games/fortune

log() { printf '== %s\n' "$*" >&2; }

# --- tools: the one package list, installed where missing ---------------------
# It holds the tools compared with and the measuring tools too.
bash "$root/scripts/install-deps" </dev/null

# --- build ----------------------------------------------------------------------
log "building velmora ($build_type) in $build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE="$build_type" -DVELMORA_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target velmora velmora-dynamic velmora-tool \
  velmora_bench_convert velmora_bench_floor velmora_bench_interleave velmora_bench_quote_out \
  velmora_bench_peak_memory >/dev/null
velmora=$build/velmora
velmora_dynamic=$build/velmora-dynamic
velmora_tool=$build/velmora-tool
floor_pick=$build/bench/velmora_bench_floor
convert_tool=$build/bench/velmora_bench_convert
interleave=$build/bench/velmora_bench_interleave
peak_memory=$build/bench/velmora_bench_peak_memory
quote_out=$build/bench/velmora_bench_quote_out

# --- corpora --------------------------------------------------------------------
mkdir -p "$work"
stamp=$work/.corpora-built
if [[ ! -f $stamp || $here/corpora.py -nt $stamp ]]; then
  log "building the corpora in $work"
  python3 "$here/corpora.py" "$fortune_data" "$work" | tee "$work/corpora.txt" >&2
  strfile -s "$work/fortune/cookies"
  strfile -s "$work/fortune/cookies-100m"
  strfile -s "$work/fortune/cookies-32k"
  touch "$stamp"
fi

# A program directory per case: the binary, the collection, and QUOTE.FIL
# naming it.
program_dir() { # case collection-file name-in-dir [program]
  local dir=$work/$1
  rm -rf "$dir"
  mkdir -p "$dir"
  cp "${4:-$velmora}" "$dir/velmora"
  if [[ -n $2 ]]; then ln "$2" "$dir/$3"; fi
  printf '%s\r\n' "$3" >"$dir/QUOTE.FIL"
}

log "converting the small collection with Velmora's converter"
rm -f "$work/cookies.bin" "$work/cookies-32k.bin"
"$convert_tool" "$work/cookies.dat" "$work/cookies.bin"
"$convert_tool" "$work/cookies-32k.dat" "$work/cookies-32k.bin"

program_dir bin-small "$work/cookies.bin" COOKIES.BIN
program_dir bin-small-dynamic "$work/cookies.bin" COOKIES.BIN "$velmora_dynamic"
program_dir floor "$work/cookies.bin" COOKIES.BIN "$floor_pick"
mv "$work/floor/velmora" "$work/floor/floor_pick"
# The most a binary collection holds, 32,767 entries, for /F and the floor.
program_dir bin-32k "$work/cookies-32k.bin" COOKIES.BIN
program_dir floor-32k "$work/cookies-32k.bin" COOKIES.BIN "$floor_pick"
mv "$work/floor-32k/velmora" "$work/floor-32k/floor_pick"
program_dir quote-out-unsynced "$work/cookies.bin" COOKIES.BIN
program_dir quote-out-synced "$work/cookies.bin" COOKIES.BIN
program_dir text-small "$work/cookies.dat" COOKIES.DAT
program_dir text-100m "$work/cookies-100m.dat" COOKIES.DAT
cp "$velmora_tool" "$work/bin-small/velmora-tool"
cp "$velmora_tool" "$work/text-100m/velmora-tool"
cp "$velmora_tool" "$work/text-small/velmora-tool"
program_dir text-100m-dynamic "$work/cookies-100m.dat" COOKIES.DAT "$velmora_dynamic"
mkdir -p "$work/convert"

# Every case must really pick a quotation of its collection before it is timed.
check_pick() { # case [program and arguments]
  local command=("${@:2}")
  ((${#command[@]})) || command=("$work/$1/velmora" /F)
  "${command[@]}"
  python3 "$here/check_pick.py" "$work/cookies.dat" "$work/$1/quote.out"
}
for c in bin-small bin-small-dynamic bin-32k text-small text-100m text-100m-dynamic; do
  check_pick "$c"
done
check_pick floor "$work/floor/floor_pick"
check_pick floor-32k "$work/floor-32k/floor_pick"
check_pick quote-out-unsynced "$quote_out" unsynced "$work/quote-out-unsynced"
check_pick quote-out-synced "$quote_out" synced "$work/quote-out-synced"

# velmora-tool too: its pick, plain and by length, must print a quotation of
# the collection (--raw: the bytes as stored, which the check compares).
check_tool_pick() { # case [pick options]
  "$work/$1/velmora-tool" pick --raw "${@:2}" >"$work/$1/tool.out"
  python3 "$here/check_pick.py" "$work/cookies.dat" "$work/$1/tool.out" --lf
}
check_tool_pick bin-small
check_tool_pick bin-small --short
check_tool_pick text-100m
# fortune's own cookie file and its index, read in place, as fortune reads them.
check_tool_pick bin-small "$work/fortune/cookies"

# Debian's cookie files, every one with an index beside it, for velmora-tool
# import and convert against strfile; both go through a shell script, so
# both pay one bash start.
cookie_files=()
for index in "$fortune_data"/*.dat; do cookie_files+=("${index%.dat}"); done
rm -rf "$work/import" "$work/strfile"
mkdir -p "$work/import" "$work/strfile"
bash "$here/tool_import.sh" "$velmora_tool" "$work/import" "${cookie_files[@]}"
"$velmora_tool" --dir "$work/import" check ALL.DAT ALL.BIN >/dev/null

# --- timings --------------------------------------------------------------------
results=$work/results
rm -rf "$results"
mkdir -p "$results"

# hyperfine runs all the runs of one command before the next command's, and
# has no option to alternate them. So each group runs as many short rounds,
# one hyperfine call a round with every command of the group, the order of
# the commands reversed every other round: a change in the machine's load
# lands on every command within a few seconds, and on the first command of
# one round as on the last of the next. A ratio is taken within a round and
# the median over the rounds reported, so a round that a burst of other
# work skewed does not move it.
time_group() { # name warmup runs [--prepare command] command...
  local name=$1 warmup=$2 runs=$3 round
  shift 3
  local options=()
  if [[ $1 == --prepare ]]; then
    options=("$1" "$2")
    shift 2
  fi
  local forward=("$@") backward=() i
  for ((i = ${#forward[@]} - 1; i >= 0; i--)); do backward+=("${forward[i]}"); done
  for ((round = 1; round <= rounds; round++)); do
    local commands=("${forward[@]}")
    ((round % 2)) || commands=("${backward[@]}")
    log "timing: $name, round $round of $rounds ($runs runs)"
    hyperfine -N --style basic --warmup "$warmup" --runs "$runs" "${options[@]}" \
      --export-json "$results/$name.round$round.json" "${commands[@]}" \
      >"$results/$name.round$round.txt"
  done
}

cd "$work"
cat /proc/loadavg >"$results/load-before.txt"
time_group pick-binary 50 "$fast_runs" \
  "bin-small/velmora /F" \
  "bin-small-dynamic/velmora /F" \
  "bin-small/velmora-tool pick" \
  "bin-small/velmora-tool pick --short" \
  "bin-small/velmora-tool pick fortune/cookies" \
  "floor/floor_pick" \
  "$fortune fortune/cookies" \
  "$fortune fortune/cookies-100m" \
  "/bin/true"
# The same picks again, run by run in turn (bench/interleave.c) instead of
# hyperfine's blocks of one command: rounds as above, each command once per
# pass, the order rotated every pass.
interleave_group() { # name warmup runs command...
  local name=$1 warmup=$2 runs=$3 round
  shift 3
  for ((round = 1; round <= rounds; round++)); do
    log "timing: $name, round $round of $rounds ($runs runs, run by run)"
    "$interleave" "$warmup" "$runs" "$results/$name.round$round.json" "$@"
  done
}
interleave_group pick-binary-interleaved 20 "$fast_runs" \
  "bin-small/velmora /F" \
  "bin-small-dynamic/velmora /F" \
  "bin-small/velmora-tool pick" \
  "bin-small/velmora-tool pick fortune/cookies" \
  "floor/floor_pick" \
  "$fortune fortune/cookies" \
  "/bin/true"
# The most entries a binary collection holds, /F beside the floor alone, the
# one writer of quote.out besides it.
interleave_group pick-binary-32k-interleaved 20 "$fast_runs" \
  "bin-32k/velmora /F" \
  "floor-32k/floor_pick" \
  "$fortune fortune/cookies-32k" \
  "/bin/true"
# Many picks in one run from the 2.5 MB text collection, beside shuf's picks
# with repeats from the same file: the collection is counted once, each pick
# then reads only around its quotation.
interleave_group pick-count-text 5 "$fast_runs" \
  "text-small/velmora-tool pick --count 1000 cookies.dat" \
  "shuf -r -n 1000 cookies.dat"
# velmora-tool check beside the line counts of grep, awk and wc on the same
# text collection, run by run. Standard output goes to a file: `grep -c`
# stops at the first match when it sees /dev/null. The larger collections
# hold more lines than a binary collection stores, which check reports (exit
# 1) after reading the whole file, as it reads every file.
check_output=$results/check-output.txt
for size in "" -25m -100m; do
  case $size in
    "") check_runs=$fast_runs ;;
    -25m) check_runs=$((slow_runs * 3)) ;;
    *) check_runs=$slow_runs ;;
  esac
  for ((round = 1; round <= rounds; round++)); do
    log "timing: check$size, round $round of $rounds ($check_runs runs, run by run)"
    "$interleave" -o "$check_output" -i 2 "$check_runs" "$results/check$size.round$round.json" \
      "$velmora_tool check cookies$size.dat" \
      "grep -c ^ cookies$size.dat" \
      "awk END{print(NR)} cookies$size.dat" \
      "wc -l cookies$size.dat"
  done
done
# velmora-tool find beside `grep -c` with the same pattern, and pick --match
# beside grep piped into `shuf -n 1` (a shell, as the user types it; dash
# starts in about a millisecond), over the 2.5 MB and 25 MB collections, run
# by run, output to a file. The pattern is a plain word; find -i is timed
# beside `grep -c -i` too, where the matcher folds the case of every
# character it reads.
match_output=$results/match-output.txt
for size in "" -25m; do
  case $size in
    "") match_runs=$fast_runs ;;
    *) match_runs=$((slow_runs * 3)) ;;
  esac
  for ((round = 1; round <= rounds; round++)); do
    log "timing: find$size and pick-match$size, round $round of $rounds ($match_runs runs, run by run)"
    "$interleave" -o "$match_output" 2 "$match_runs" "$results/find$size.round$round.json" \
      "$velmora_tool find love cookies$size.dat" \
      "grep -c love cookies$size.dat" \
      "$velmora_tool find -i love cookies$size.dat" \
      "grep -c -i love cookies$size.dat"
    "$interleave" -o "$match_output" 2 "$match_runs" "$results/pick-match$size.round$round.json" \
      "$velmora_tool pick --match love cookies$size.dat" \
      "sh $here/grep_shuf.sh love cookies$size.dat"
  done
done
# /F's pick with quote.out as it ships and synced (fsync of the file, rename,
# fsync of the directory), by the file-output mode's own code in a front end
# that chooses; the shipped program beside them shows the front end is /F.
time_group quote-out 20 "$fast_runs" \
  "bin-small/velmora /F" \
  "$quote_out unsynced quote-out-unsynced" \
  "$quote_out synced quote-out-synced"
time_group pick-text-small 20 "$fast_runs" \
  "text-small/velmora /F" \
  "shuf -n 1 cookies.dat"
time_group pick-text-100m 3 "$slow_runs" \
  "text-100m/velmora /F" \
  "text-100m-dynamic/velmora /F" \
  "shuf -n 1 cookies-100m.dat" \
  "wc -l cookies-100m.dat" \
  "cat cookies-100m.dat"
# Both tools replace what the run before them wrote, as a user converting
# again would; the second group removes the outputs before every run.
time_group convert 5 "$convert_runs" \
  "$convert_tool cookies.dat convert/COOKIES.BIN" \
  "strfile -s fortune/cookies convert/cookies.dat"
cmp -s convert/COOKIES.BIN cookies.bin || {
  echo "the timed conversion differs from the first one" >&2
  exit 1
}
time_group convert-fresh 5 "$convert_runs" \
  --prepare "rm -f convert/COOKIES.BIN convert/cookies.dat" \
  "$convert_tool cookies.dat convert/COOKIES.BIN" \
  "strfile -s fortune/cookies convert/cookies.dat"
time_group tool-import 2 "$slow_runs" \
  "bash $here/tool_import.sh $velmora_tool import ${cookie_files[*]}" \
  "bash $here/strfile_all.sh strfile ${cookie_files[*]}"
cat /proc/loadavg >"$results/load-after.txt"

# --- peak memory ----------------------------------------------------------------
memory=$results/memory.tsv
# The largest resident set of five runs, in KiB, as `/usr/bin/time -v` gives
# it and to the page (bench/peak_memory.c) with its anonymous and file pages:
# the kernel's high-water mark that time reads moves in steps of 128 KiB
# here, more than a twentieth of a pick. An exit code other than 0 is a
# check's finding, not a failure of the run.
peak_rss() {
  local label=$1 max=0 kb i exact=(0 0 0) sample
  shift
  for i in 1 2 3 4 5; do
    /usr/bin/time -v -o "$results/time.txt" "$@" >"$results/peak-output.txt" 2>&1 || true
    kb=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$results/time.txt")
    ((kb > max)) && max=$kb
    echo 0 0 0 >"$results/peak.txt"
    "$peak_memory" "$results/peak.txt" "$@" >"$results/peak-output.txt" 2>&1 || true
    sample=(0 0 0)
    read -r -a sample <"$results/peak.txt" || true
    ((sample[0] > exact[0])) && exact=("${sample[@]}")
  done
  printf '%s\t%s\t%s\t%s\t%s\n' "$label" "$max" "${exact[@]}" >>"$memory"
}
log "peak memory"
: >"$memory"
peak_rss "/bin/true" /bin/true
peak_rss "fortune fortune/cookies" "$fortune" fortune/cookies
peak_rss "shuf -n 1 cookies.dat" shuf -n 1 cookies.dat
peak_rss "shuf -n 1 cookies-100m.dat" shuf -n 1 cookies-100m.dat
peak_rss "floor/floor_pick" floor/floor_pick
peak_rss "bin-small/velmora /F" bin-small/velmora /F
peak_rss "bin-small-dynamic/velmora /F" bin-small-dynamic/velmora /F
peak_rss "bin-small/velmora-tool pick" bin-small/velmora-tool pick
peak_rss "bin-small/velmora-tool pick --short" bin-small/velmora-tool pick --short
peak_rss "bin-small/velmora-tool pick fortune/cookies" bin-small/velmora-tool pick fortune/cookies
peak_rss "text-100m/velmora-tool pick" text-100m/velmora-tool pick
peak_rss "text-100m/velmora-tool pick --count 10000" text-100m/velmora-tool pick --count 10000
peak_rss "text-small/velmora-tool pick cookies.dat" text-small/velmora-tool pick cookies.dat
peak_rss "text-small/velmora-tool pick --count 10000 cookies.dat" \
  text-small/velmora-tool pick --count 10000 cookies.dat
peak_rss "text-small/velmora /F" text-small/velmora /F
peak_rss "text-100m/velmora /F" text-100m/velmora /F
peak_rss "text-100m-dynamic/velmora /F" text-100m-dynamic/velmora /F
peak_rss "velmora_bench_convert cookies.dat" "$convert_tool" cookies.dat convert/COOKIES.BIN
for size in "" -25m -100m; do
  peak_rss "velmora-tool check cookies$size.dat" "$velmora_tool" check "cookies$size.dat"
  peak_rss "grep -c ^ cookies$size.dat" grep -c ^ "cookies$size.dat"
  peak_rss "awk END{print(NR)} cookies$size.dat" awk 'END{print(NR)}' "cookies$size.dat"
  peak_rss "wc -l cookies$size.dat" wc -l "cookies$size.dat"
done

for size in "" -25m; do
  peak_rss "velmora-tool find love cookies$size.dat" "$velmora_tool" find love "cookies$size.dat"
  peak_rss "grep -c love cookies$size.dat" grep -c love "cookies$size.dat"
  peak_rss "velmora-tool pick --match love cookies$size.dat" \
    "$velmora_tool" pick --match love "cookies$size.dat"
  peak_rss "sh grep_shuf.sh love cookies$size.dat" sh "$here/grep_shuf.sh" love "cookies$size.dat"
done

# --- system calls -------------------------------------------------------------------
# Every system call of one run, execve and exit included (strace -f -c), in
# the program directories the timings used, and the page faults of one more
# run (GNU time's minor faults: the child's from the fork on, so a few of
# them are time's own before the exec).
syscalls=$results/syscalls.tsv
count_syscalls() { # label command...
  strace -f -c -o "$results/strace.txt" "${@:2}" >/dev/null 2>&1
  /usr/bin/time -f %R -o "$results/faults.txt" "${@:2}" >/dev/null 2>&1 || true
  printf '%s\t%s\t%s\n' "$1" "$(awk '$NF == "total" {print $4}' "$results/strace.txt")" \
    "$(tail -n 1 "$results/faults.txt")" >>"$syscalls"
}
log "system calls"
: >"$syscalls"
count_syscalls "bin-small/velmora /F" bin-small/velmora /F
count_syscalls "bin-32k/velmora /F" bin-32k/velmora /F
count_syscalls "floor/floor_pick" floor/floor_pick
count_syscalls "/bin/true" /bin/true
count_syscalls "bin-small/velmora-tool pick" bin-small/velmora-tool pick
count_syscalls "text-small/velmora /F" text-small/velmora /F

if [[ ${BENCH_SKIP_HUGE:-0} != 1 ]]; then
  log "1 GB collection: build, pick, delete"
  program_dir text-1g "" COOKIES.DAT
  python3 "$here/corpora.py" "$fortune_data" "$work/text-1g" --huge >&2
  mv "$work/text-1g/cookies-1g.dat" "$work/text-1g/COOKIES.DAT"
  check_pick text-1g
  cp "$velmora_tool" "$work/text-1g/velmora-tool"
  peak_rss "text-1g/velmora /F" text-1g/velmora /F
  peak_rss "text-1g/velmora-tool pick" text-1g/velmora-tool pick
  rounds=1 time_group pick-text-1g 1 5 "text-1g/velmora /F" "wc -l text-1g/COOKIES.DAT"
  rm -rf "$work/text-1g"
fi

# --- windowed mode ----------------------------------------------------------------
if [[ ${BENCH_SKIP_WINDOWS:-0} != 1 ]]; then
  log "windowed mode through a pty"
  # Debian's own python3 carries python3-pyte, the terminal emulator the probe
  # reads the screen with.
  py=python3
  [[ -x /usr/bin/python3 ]] && py=/usr/bin/python3
  "$py" "$here/pty_probe.py" "$velmora" "$root/samples" "$work/cookies.dat" "$work/windowed" \
    "$results/windowed.json" "$work/cookies-100m.dat" >&2 ||
    log "windowed probes not run (see above)"
fi

# --- report -----------------------------------------------------------------------
python3 "$here/report.py" "$results" "$here/RESULTS.md" "$velmora" "$build_type"
log "wrote $here/RESULTS.md"
