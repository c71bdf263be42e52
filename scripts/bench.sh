#!/usr/bin/env bash
# Builds and runs the benchmarks. pigz (Debian's) is the compression
# reference of bench_zipmorn and is installed here when missing. The benches
# that time windows (the query benches, the window parts of bench_posting and
# bench_batchsale) need Xvfb and openbox when no DISPLAY is set, and press
# keys through XTest (scripts/install-deps.sh installs what they need).
#
#   scripts/bench.sh [--db FILE]     FILE: a generated venue (bench/venue_generator)
# Without --db each bench generates the venue it needs; bench_start needs one
# and is left out. On a venue given by --db the benches that copy, compress
# and check the whole file (bench_zipmorn, bench_backup, bench_compavo) run
# three rounds instead of six: a round of bench_backup on a 2.7 GB venue
# takes minutes.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
if ! command -v pigz >/dev/null 2>&1; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y pigz
fi
db_args=()
if [ "${1:-}" = "--db" ] && [ -n "${2:-}" ]; then db_args=(--db "$(realpath "$2")"); fi
venue_benches=(bench_zipmorn bench_backup bench_compavo bench_posting bench_batchsale bench_sjkwh
               bench_statistics bench_xfjr bench_exchange bench_zhtjfx bench_timing bench_ckzl_cx)
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$here/build" -j4 --target "${venue_benches[@]}" bench_start bench_report
cd "$here/build/bench"
status=0
for b in "${venue_benches[@]}"; do
  round_args=()
  case "$b" in
    bench_zipmorn|bench_backup|bench_compavo)
      if [ ${#db_args[@]} -gt 0 ]; then round_args=(--rounds 3); fi ;;
  esac
  ./"$b" "${db_args[@]}" "${round_args[@]}" || status=1
done
if [ ${#db_args[@]} -gt 0 ]; then ./bench_start "${db_args[@]}" || status=1; fi
./bench_report --scaling || status=1
exit $status
