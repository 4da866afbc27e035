#!/bin/sh
# Fails when a file of the suite outside platform/ opens, reads, writes,
# renames, removes, syncs or locks a file by itself instead of through the
# file layer (core/file_layer.h). Run by CTest, so by CI.
set -u
ROOT="${1:-$(cd "$(dirname "$0")/../.." && pwd)}"
cd "$ROOT" || exit 2

# Files that still do their own I/O, each with the reason; an entry goes
# when its file moves onto the layer.
ALLOWED='
core/command_line.cpp        reads the process arguments from /proc, no file of the suite
programs/ledexp/export_xlsx.cpp  removes the spreadsheet library'"'"'s scratch folder in /tmp
'

PATTERN='(::|\b)(open|openat|creat|pread|pwrite|fcntl|flock|lockf|rename|renameat|unlink|unlinkat|fsync|fdatasync|ftruncate|mkstemp|mkostemp|fopen|freopen|opendir|symlink|link)[[:space:]]*\(|::(read|write|close)[[:space:]]*\(|std::(remove|tmpfile)[[:space:]]*\(|\b(i|o)?fstream\b|filesystem::(remove|remove_all|rename|copy|copy_file|create_directory|create_directories|resize_file|permissions|create_symlink|create_hard_link)\b|#include[[:space:]]*<(fcntl\.h|sys/file\.h|dirent\.h)>'

dirs=""
for d in core ledger payroll programs; do [ -d "$d" ] && dirs="$dirs $d"; done
hits="$(grep -rnE --include='*.cpp' --include='*.h' "$PATTERN" $dirs 2>/dev/null |
  grep -vE '^[^:]+:[0-9]+:[[:space:]]*//' )"
status=0
if [ -n "$hits" ]; then
  out="$(printf '%s\n' "$hits" | while IFS= read -r line; do
    file="${line%%:*}"
    if ! printf '%s\n' "$ALLOWED" | grep -q "^$file "; then printf '%s\n' "$line"; fi
  done)"
  if [ -n "$out" ]; then
    echo "File operations outside platform/ (use core/file_layer.h):"
    printf '%s\n' "$out"
    status=1
  fi
fi
exit $status
