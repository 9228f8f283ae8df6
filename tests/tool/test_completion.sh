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

# The completion's words are the program's: its subcommands as the usage
# lists them, and for each the options its own usage shows (one spelling of
# each offered, nothing offered that the usage lacks).
replies() {  # replies WORDS...: the completion's answers, one a line
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _velmora_tool
  printf '%s\n' "${COMPREPLY[@]}" | sort -u
}
usage_subcommands=$(velmora-tool --help | sed -n '/^Subcommands:/,$p' | awk '/^  /{print $1}' | sort)
offered=$(replies velmora-tool "" | grep -v '^-')
if [[ $usage_subcommands != "$offered" ]]; then
  echo "FAIL: subcommands offered [$offered] differ from the usage's [$usage_subcommands]"
  failures=$((failures + 1))
fi
for subcommand in $usage_subcommands; do
  usage=$(velmora-tool "$subcommand" --help | awk '/^Options:/{o=1;next} o && /^  -/{print $1}' |
    grep -v -e '^-h,--help$')
  offered=$(replies velmora-tool "$subcommand" - | grep -v -x -e --help -e --dir -e --raw)
  for spellings in $usage; do
    if ! grep -qx -F -f <(tr ',' '\n' <<<"$spellings") <<<"$offered"; then
      echo "FAIL: '$subcommand -' offers none of $spellings"
      failures=$((failures + 1))
    fi
  done
  for word in $offered; do
    if ! tr ',' '\n' <<<"$usage" | grep -qx -F -- "$word"; then
      echo "FAIL: '$subcommand -' offers $word, which its usage does not show"
      failures=$((failures + 1))
    fi
  done
done

expect "velmora-tool p" "pick"
expect "velmora-tool e" "export extract"
expect "velmora-tool pick --s" "--short"
expect "velmora-tool list --" "--dir --help --json --names --raw"
expect "velmora-tool --dir $tool_dir/collections use S" "SAYINGS.DAT SONGS.DAT"
expect "velmora-tool use --dir $tool_dir/collections SO" "SONGS.DAT"

# Collection names that would be code to a shell. Each completes to itself,
# and nothing they hold runs: no PWNED file appears.
hostile=$(mktemp -d)
trap 'rm -rf "$tool_dir" "$hostile"; tmux -L "velmora-completion-$$" kill-server 2>/dev/null' EXIT
names=('$(touch PWNED).DAT' '`touch PWNED`.DAT' 'a b.DAT' "it's \"q\".DAT" $'new\nline.DAT'
  '*.DAT' $'t\tab;x|y&z>w.DAT')
prefixes=('\$' '\`' 'a' 'it' 'new' '\*' 't')
for name in "${names[@]}"; do
  printf 'Title\r\nfrom %s\r\n' "$name" >"$hostile/$name"
done
cd "$hostile" || exit 1
for i in "${!names[@]}"; do
  COMP_WORDS=(velmora-tool --dir . use "${prefixes[i]}")
  COMP_CWORD=4
  COMPREPLY=()
  _velmora_tool
  if [[ ${#COMPREPLY[@]} -ne 1 || ${COMPREPLY[0]} != "${names[i]}" ]]; then
    echo "FAIL: use ${prefixes[i]} gave $(printf '[%q]' "${COMPREPLY[@]}"), expected [${names[i]}]"
    failures=$((failures + 1))
  fi
done

# The same in an interactive bash in tmux, as a user meets it: Tab, then
# Enter runs the command line the completion made.
if command -v tmux >/dev/null; then
  server="velmora-completion-$$"
  cat >"$hostile/.bashrc" <<RC
PS1='$ '
PATH="$tool_dir:\$PATH"
source "$completion"
cd "$hostile"
RC
  tmux -L "$server" new -d -x 150 -y 50 "bash --rcfile '$hostile/.bashrc' -i"
  for i in "${!names[@]}"; do
    # What the pick prints last: the name after its last tab or line feed.
    expected=${names[i]##*[$'\t\n']}
    tmux -L "$server" send-keys "velmora-tool --dir . pick ${prefixes[i]}" Tab
    sleep 0.3
    tmux -L "$server" send-keys Enter
    shown=no
    for _ in $(seq 50); do
      screen=$(tmux -L "$server" capture-pane -p -S -)
      if grep -v 'velmora-tool' <<<"$screen" | grep -qF -- "$expected"; then
        shown=yes
        break
      fi
      sleep 0.1
    done
    tmux -L "$server" send-keys C-l
    tmux -L "$server" clear-history
    if [[ $shown != yes ]]; then
      echo "FAIL: in bash, pick ${prefixes[i]} Tab did not pick from [${names[i]}]:"
      echo "$screen"
      failures=$((failures + 1))
    fi
  done
  tmux -L "$server" kill-server
else
  echo "FAIL: tmux is missing (scripts/install-deps installs it)"
  failures=$((failures + 1))
fi
if [[ -e $hostile/PWNED || -e $tool_dir/collections/PWNED ]]; then
  echo "FAIL: a name ran as code"
  failures=$((failures + 1))
fi
exit $((failures > 0))
