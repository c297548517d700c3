#!/usr/bin/env bash
# The main job, one whole profiling cycle on the example project PROFILE-ME,
# natively with the machine's Free Pascal: install what is missing, build the
# release programs, instrument a copy of the example with the portable
# statements, build it with PROFILE defined against our measurement runtime,
# run it twice, show the measured runs, and clean the sources again.
# scripts/run-demo-i386.sh does the same in the 32-bit kylix style.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"

scripts/install-deps.sh

cmake --preset release -DTICKMETER_TESTS=OFF
cmake --build --preset release -j "$(nproc)"
tickmeter="$root/build/release/cli/tickmeter"

. "$root/scripts/demo-common.sh"

work="$root/build/demo/PROFILE-ME"
step "Copying examples/PROFILE-ME to $work"
rm -rf "$work"
mkdir -p "$(dirname "$work")"
cp -r "$root/examples/PROFILE-ME" "$work"

step "Instrumenting the sources (portable statements)"
"$tickmeter" profile "$work/profileme.dpr" --statements portable --local --init-final

step "Building the instrumented program with PROFILE defined ($(fpc -iTP)-$(fpc -iTO), fpc $(fpc -iV))"
mkdir -p "$work/units"
fpc -Mdelphi -dPROFILE -Fu"$root/runtime" -FU"$work/units" -FE"$work" "$work/profileme.dpr" \
  >"$work/build.log" 2>&1 || { cat "$work/build.log"; exit 1; }

for run in 1 2; do
  step "Measured run $run"
  (cd "$work" && ./profileme)
done

show_runs_and_clean
