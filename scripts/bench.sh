#!/usr/bin/env bash
# Builds and runs the benchmarks. pigz (Debian's) is the compression
# reference of bench_zipmorn and is installed here when missing.
#
#   scripts/bench.sh [--db FILE]     FILE: a generated venue (bench/venue_generator)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
if ! command -v pigz >/dev/null 2>&1; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y pigz
fi
db_args=()
if [ "${1:-}" = "--db" ] && [ -n "${2:-}" ]; then db_args=(--db "$2"); fi
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$here/build" -j4 --target bench_zipmorn bench_start bench_xfjr bench_report bench_posting
cd "$here/build/bench"
./bench_zipmorn "${db_args[@]}"
./bench_start "${db_args[@]}"
./bench_xfjr "${db_args[@]}" --rounds 5
./bench_report --scaling
