#!/usr/bin/env bash
# Builds bench/runtime_overhead.dpr with the 32-bit compiler (fetched on
# demand) and the measurement runtime, runs it a few times and prints its
# figures. Usage: runtime_overhead.sh [runs]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
runs="${1:-3}"
mapfile -t fpc < <("$root/scripts/fetch-fpc386.sh")
ppc="${fpc[0]}"
run386="$(dirname "$ppc")/run386"
work="$(mktemp -d -t runtime_overhead.XXXXXX)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/units"
cp "$root/bench/runtime_overhead.dpr" "$work/"
printf '[PROFILER]\nAUTOSTART=1\nTHREADS=0\n' >"$work/profile.ini"
"$ppc" -n -Mdelphi -Rintel -dPROFILE -Fu"${fpc[1]}/*" -Fu"$root/runtime" -FU"$work/units" \
  -FE"$work" "$work/runtime_overhead.dpr" >"$work/build.log" || { cat "$work/build.log"; exit 1; }
if grep -q qemu "$run386"; then
  echo "note: 32-bit programs run through qemu-i386 on this machine; cycles are those of emulated code"
fi
for i in $(seq "$runs"); do
  echo "run $i:"
  (cd "$work" && "$run386" ./runtime_overhead)
done
