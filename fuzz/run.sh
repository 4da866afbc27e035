#!/bin/sh
# Runs every fuzz target for a bounded time on a copy of its seed corpus:
#   fuzz/run.sh BUILD_DIR [SECONDS]
# Exits non-zero when a target finds a crash, a leak or a timeout.
set -eu
BUILD="${1:?build directory with KP_FUZZ=ON}"
SECONDS_EACH="${2:-3}"
HERE="$(cd "$(dirname "$0")" && pwd)"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
status=0
for seeds in "$HERE"/corpus/*/; do
  name="$(basename "$seeds")"
  target="$BUILD/fuzz/fuzz_$name"
  if [ ! -x "$target" ]; then
    echo "fuzz: no target for corpus $name" >&2
    status=1
    continue
  fi
  mkdir -p "$WORK/$name"
  if "$target" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
      -artifact_prefix="$WORK/$name-" "$WORK/$name" "$seeds" >"$WORK/$name.log" 2>&1; then
    runs="$(grep -Eo '^#[0-9]+' "$WORK/$name.log" | tail -n 1 | tr -d '#')"
    echo "fuzz: $name: ${runs:-0} runs in ${SECONDS_EACH}s, nothing found"
  else
    echo "fuzz: $name FAILED:" >&2
    tail -n 40 "$WORK/$name.log" >&2
    status=1
  fi
done
exit $status
