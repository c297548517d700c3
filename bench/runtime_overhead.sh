#!/usr/bin/env bash
# Builds bench/runtime_overhead.dpr with the measurement runtime and prints
# its figures, call graph on and off, a few runs each.
#
# Natively with the host's Free Pascal and portable statements by default;
# --i386 builds the kylix statements with the 32-bit compiler that
# scripts/fetch-fpc386.sh fetches (through qemu-i386 where the machine runs
# no 32-bit programs: then the cycles are those of emulated code and say
# nothing). --runtime DIR measures another copy of the runtime.
# Usage: runtime_overhead.sh [--i386] [--runtime DIR] [runs]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
runtime="$root/runtime"
i386=0
while [ $# -gt 0 ]; do
  case "$1" in
  --i386) i386=1; shift ;;
  --runtime) runtime="$(cd "$2" && pwd)"; shift 2 ;;
  *) break ;;
  esac
done
runs="${1:-3}"
work="$(mktemp -d -t runtime_overhead.XXXXXX)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/units"
cp "$root/bench/runtime_overhead.dpr" "$work/"
run=()
if [ "$i386" = 1 ]; then
  mapfile -t fpc < <("$root/scripts/fetch-fpc386.sh")
  run386="$(dirname "${fpc[0]}")/run386"
  if grep -q qemu "$run386"; then
    echo "note: 32-bit programs run through qemu-i386 on this machine; cycles are those of emulated code"
  fi
  "${fpc[0]}" -n -O2 -Mdelphi -Rintel -dPROFILE -dKYLIX -Fu"${fpc[1]}/*" -Fu"$runtime" -FU"$work/units" \
    -FE"$work" "$work/runtime_overhead.dpr" >"$work/build.log" || { cat "$work/build.log"; exit 1; }
  run=("$run386")
else
  fpc -O2 -Mdelphi -dPROFILE -Fu"$runtime" -FU"$work/units" -FE"$work" \
    "$work/runtime_overhead.dpr" >"$work/build.log" || { cat "$work/build.log"; exit 1; }
fi
echo "host: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), load average $(cut -d' ' -f1-3 /proc/loadavg)"
printf '0,RuntimeOverhead-Tiny\n1,RuntimeOverhead-Loop\n' >"$work/proflst.asc"
for graph in 0 1; do
  printf '[PROFILER]\nAUTOSTART=1\nCALLGRAPH=%s\n' "$graph" >"$work/profile.ini"
  for i in $(seq "$runs"); do
    echo "call graph $graph, run $i:"
    (cd "$work" && "${run[@]}" ./runtime_overhead)
  done
done
