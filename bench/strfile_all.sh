#!/usr/bin/env bash
# strfile's road: an index for each cookie file, as fortune needs them.
#   strfile_all.sh WORK_DIR COOKIE_FILE...
set -euo pipefail
work=$1
shift
for file in "$@"; do
  strfile -s "$file" "$work/$(basename "$file").dat"
done
