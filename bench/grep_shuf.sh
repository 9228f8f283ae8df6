#!/bin/sh
# The peer of `velmora-tool pick --match`: one line at random of those grep
# finds, as a user would type it in the shell.
#   grep_shuf.sh PATTERN FILE
grep -E -e "$1" -- "$2" | shuf -n 1
