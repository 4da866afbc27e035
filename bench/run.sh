#!/bin/sh
# Builds the benchmarks (Release, no sanitizers) and runs them.
#   bench/run.sh                      sizes 10k, 100k and 1M lines
#   bench/run.sh --size 10M           ten million lines (alone: it needs memory)
#   bench/run.sh --sizes 10k,100k --repeat 5   any kp_bench options
# Figures go to stdout and to $KP_BENCH_WORK/results.md.
set -eu
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${KP_BENCH_BUILD:-$ROOT/build-bench}"
WORK="${KP_BENCH_WORK:-$BUILD/bench/work}"
JOBS="$(nproc 2>/dev/null || echo 2)"

cmake -S "$ROOT" -B "$BUILD" -DKP_BENCH=ON -DKP_TESTS=OFF -DKP_SANITIZE=OFF \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD" --target kp_bench kp_bench_gen kp_bench_limit -j "$JOBS"
exec "$BUILD/bench/kp_bench" --work "$WORK" "$@"
