#!/bin/sh
# Runs every fuzz target for a bounded time on a copy of its seed corpus:
#   fuzz/run.sh BUILD_DIR [SECONDS]
# With FUZZ_RUNS=N each target instead makes N runs from a fixed seed, so a
# run is the same every time (what CI does: a finding there is reproducible,
# never luck); run by time with FUZZ_SEED unset to explore.
# Exits non-zero when a target finds a crash, a leak or a timeout; the input
# that found it is kept in BUILD_DIR/fuzz/ to run again.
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
  if [ -n "${FUZZ_RUNS:-}" ]; then
    limit="-runs=$FUZZ_RUNS -seed=${FUZZ_SEED:-1}"
  else
    limit="-max_total_time=$SECONDS_EACH${FUZZ_SEED:+ -seed=$FUZZ_SEED}"
  fi
  # shellcheck disable=SC2086
  if "$target" $limit -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
      -artifact_prefix="$BUILD/fuzz/$name-" "$WORK/$name" "$seeds" >"$WORK/$name.log" 2>&1; then
    runs="$(grep -Eo '^#[0-9]+' "$WORK/$name.log" | tail -n 1 | tr -d '#')"
    echo "fuzz: $name: ${runs:-0} runs, nothing found"
  else
    echo "fuzz: $name FAILED:" >&2
    tail -n 40 "$WORK/$name.log" >&2
    status=1
  fi
done
exit $status
