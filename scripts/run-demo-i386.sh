#!/usr/bin/env bash
# The profiling cycle of scripts/run-demo.sh in the kylix statement style:
# 32-bit Intel assembler statements, built with the 32-bit Free Pascal
# compiler (fetched by scripts/fetch-fpc386.sh) and run through qemu-i386
# where the machine runs no 32-bit programs.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"

scripts/install-deps.sh

cmake --preset release -DTICKMETER_TESTS=OFF
cmake --build --preset release -j "$(nproc)"
tickmeter="$root/build/release/cli/tickmeter"

. "$root/scripts/demo-common.sh"

work="$root/build/demo-i386/PROFILE-ME"
step "Copying examples/PROFILE-ME to $work"
rm -rf "$work"
mkdir -p "$(dirname "$work")"
cp -r "$root/examples/PROFILE-ME" "$work"

step "Instrumenting the sources"
"$tickmeter" profile "$work/profileme.dpr" --statements kylix --local --init-final

step "Fetching the 32-bit Free Pascal compiler"
fpc386="$("$root/scripts/fetch-fpc386.sh")"
ppc386="$(sed -n 1p <<<"$fpc386")"
units="$(sed -n 2p <<<"$fpc386")"
run386="$(dirname "$ppc386")/run386"

step "Building the instrumented program with PROFILE defined"
mkdir -p "$work/units"
"$ppc386" -n -Mdelphi -Rintel -dPROFILE -Fu"$units/*" -Fu"$root/runtime" \
  -FU"$work/units" -FE"$work" "$work/profileme.dpr" >"$work/build.log" 2>&1 ||
  { cat "$work/build.log"; exit 1; }

for run in 1 2; do
  step "Measured run $run"
  (cd "$work" && "$run386" ./profileme)
done

show_runs_and_clean
