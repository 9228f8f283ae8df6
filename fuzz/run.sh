#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, ASan, UBSan) and runs each one for
# a bounded time, all at once. Any crash, sanitizer report, leak, timeout or
# broken check is a finding: the script then names the saved input and fails.
#
#   bash fuzz/run.sh [seconds per target, default 30]
#
# Seeds come from fuzz/corpus/<target>/; what the fuzzer learns goes to the
# build directory, never into the repository.
set -euo pipefail

seconds="${1:-30}"
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -lt 1 ]; then
  echo "usage: $0 [seconds per target]" >&2
  exit 2
fi
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VELMORA_FUZZ_BUILD:-$root/build-fuzz}"
cxx="${VELMORA_FUZZ_CXX:-clang++}"

if ! command -v "$cxx" >/dev/null; then
  echo "fuzz: $cxx not found (apt-get install clang libclang-rt-14-dev)" >&2
  exit 2
fi

mkdir -p "$build"
cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELMORA_FUZZ=ON -DVELMORA_SANITIZE=ON -DVELMORA_TESTS=OFF >"$build/configure.log" 2>&1 ||
  { cat "$build/configure.log" >&2; exit 1; }
mapfile -t targets < <(grep -v '^$' "$build/fuzz/targets.txt")
if [ "${#targets[@]}" -eq 0 ]; then
  echo "fuzz: no fuzz target could be built yet" >&2
  exit 1
fi
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"

work="$build/fuzz-work"
mkdir -p "$work"
declare -A max_len=(
  [fuzz_text_reader]=4096
  [fuzz_binary_reader]=4096
  [fuzz_converter_roundtrip]=4096
  [fuzz_command_line]=512
  [fuzz_cookie_reader]=4096
  [fuzz_tool_command_line]=1024
  [fuzz_toolkit_drawing]=2048
  [fuzz_terminal_input]=1024
  [fuzz_toolkit_events]=1024
)
pids=()
for target in "${targets[@]}"; do
  dir="$work/$target"
  rm -rf "$dir/artifacts"
  mkdir -p "$dir/corpus" "$dir/artifacts"
  seeds="$root/fuzz/corpus/$target"
  mkdir -p "$dir/seeds"
  [ -d "$seeds" ] && cp -f "$seeds"/* "$dir/seeds/" 2>/dev/null || true
  # -timeout: an input that takes 10 s is a hang; -error_exitcode keeps
  # findings apart from the script's own errors.
  (
    cd "$dir"
    exec "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -max_len="${max_len[$target]:-4096}" -print_final_stats=1 -error_exitcode=77 \
      -artifact_prefix="$dir/artifacts/" "$dir/corpus" "$dir/seeds"
  ) >"$dir/log" 2>&1 &
  pids+=("$!")
done

status=0
printf '%-28s %14s %10s %s\n' target executions corpus result
for i in "${!targets[@]}"; do
  target="${targets[$i]}"
  dir="$work/$target"
  rc=0
  wait "${pids[$i]}" || rc=$?
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log" | tail -1)"
  corpus="$(find "$dir/corpus" -type f | wc -l)"
  findings="$(find "$dir/artifacts" -type f | wc -l)"
  if [ "$rc" -eq 0 ] && [ "$findings" -eq 0 ]; then
    result=ok
  else
    result="FINDING (exit $rc)"
    status=1
  fi
  printf '%-28s %14s %10s %s\n' "$target" "${runs:-?}" "$corpus" "$result"
  if [ "$result" != ok ]; then
    grep -E 'FINDING|ERROR|SUMMARY|runtime error|Test unit written' "$dir/log" | head -20 >&2 || true
    find "$dir/artifacts" -type f -printf '  saved input: %p\n' >&2
  fi
done
exit "$status"
