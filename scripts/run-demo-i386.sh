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

step() { printf '\n=== %s\n' "$*"; }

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

for run in 1 2; do
  step "Run $run: details"
  "$tickmeter" view "$work/profileme.txt" --run "$run"
done
step "Run 2: methods with the highest runtime of all calls"
"$tickmeter" view "$work/profileme.txt" --run 2 --page max-rt-g
step "Run 2: unit totals"
"$tickmeter" view "$work/profileme.txt" --run 2 --page units
step "Run 2: methods never called"
"$tickmeter" view "$work/profileme.txt" --run 2 --page never

step "Cleaning the sources"
"$tickmeter" clean "$work/profileme.dpr"
for f in "$root"/examples/PROFILE-ME/*.pas "$root"/examples/PROFILE-ME/*.dpr; do
  cmp "$f" "$work/$(basename "$f")"
done
echo "The sources are back as they were."
