#!/usr/bin/env bash
# velmora-tool's road from fortune's files to a binary collection: one merged
# import of every cookie file, then one conversion.
#   tool_import.sh VELMORA_TOOL WORK_DIR COOKIE_FILE...
set -euo pipefail
tool=$1 work=$2
shift 2
"$tool" --dir "$work" import -o "$work/ALL.DAT" "$@"
"$tool" --dir "$work" convert "$work/ALL.DAT"
