#!/usr/bin/env bash
# The bash completion of velmora-tool, driven as bash drives it: the words so
# far in COMP_WORDS, the answers in COMPREPLY.
#   test_completion.sh COMPLETION_FILE VELMORA_TOOL
set -u
completion=$1
tool_dir=$(mktemp -d)
trap 'rm -rf "$tool_dir"' EXIT
cp "$2" "$tool_dir/velmora-tool"
mkdir "$tool_dir/collections"
printf 'Sayings\r\nOne\r\n' >"$tool_dir/collections/SAYINGS.DAT"
printf 'Sayings\r\nOne\r\n' >"$tool_dir/collections/SONGS.DAT"
PATH="$tool_dir:$PATH"
# shellcheck source=/dev/null
source "$completion"
failures=0

expect() {  # expect "WORDS..." "EXPECTED REPLIES (sorted, space-separated)"
  read -r -a COMP_WORDS <<<"$1"
  [[ $1 == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _velmora_tool
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort -u | tr '\n' ' ' | sed 's/ $//')
  if [[ $got != "$2" ]]; then
    echo "FAIL: '$1' gave '$got', expected '$2'"
    failures=$((failures + 1))
  fi
}

cd "$tool_dir/collections" || exit 1
expect "velmora-tool p" "pick"
expect "velmora-tool e" "export extract"
expect "velmora-tool pick --s" "--short"
expect "velmora-tool list --" "--dir --help --json --raw"
expect "velmora-tool --dir $tool_dir/collections use S" "SAYINGS.DAT SONGS.DAT"
expect "velmora-tool use --dir $tool_dir/collections SO" "SONGS.DAT"
exit $((failures > 0))
