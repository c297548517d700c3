#!/usr/bin/env bash
# Memory and time of a profiled program that starts thread after thread
# (tests/data/runtime/graph/many.dpr): natively, profiled (THREADS=1) and
# plain, peak resident memory and wall time of each, one line per build
# and run. Every thread that makes a measured call keeps its record until
# the program ends.
#
#   bench/runtime_threads.sh [THREADS] [RUNS]     (defaults 3000 and 3)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
threads="${1:-3000}"
runs="${2:-3}"
work="$(mktemp -d -t tickmeter_threads.XXXXXX)"
trap 'rm -rf "$work"' EXIT
cp "$root/tests/data/runtime/graph/many.dpr" "$work/"
mkdir -p "$work/profiled/units" "$work/plain/units"
fpc -O2 -Mdelphi -dPROFILE -Fu"$root/runtime" -FU"$work/profiled/units" -FE"$work/profiled" \
  "$work/many.dpr" >"$work/profiled/build.log" || { cat "$work/profiled/build.log"; exit 1; }
fpc -O2 -Mdelphi -FU"$work/plain/units" -FE"$work/plain" "$work/many.dpr" \
  >"$work/plain/build.log" || { cat "$work/plain/build.log"; exit 1; }
printf '0,Many-Work\n1,Many-Worker\n' >"$work/profiled/proflst.asc"
printf '[PROFILER]\nTHREADS=1\n' >"$work/profiled/profile.ini"
cp "$work/many.dpr" "$work/profiled/" && cp "$work/many.dpr" "$work/plain/"
echo "$threads threads, one after another"
for build in profiled plain; do
  for i in $(seq "$runs"); do
    start=$(date +%s%N)
    peak="$(cd "$work/$build" && ./many "$threads" peak | sed -n 's/^peak=//p')"
    end=$(date +%s%N)
    printf '%-9s run %d: peak %6d KB, %5d ms\n' "$build" "$i" "$peak" $(((end - start) / 1000000))
  done
done
