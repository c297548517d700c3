# Shared steps of scripts/run-demo.sh and scripts/run-demo-i386.sh; sourced,
# with $root, $tickmeter and $work set.

step() { printf '\n=== %s\n' "$*"; }

# Show the two measured runs, then clean the sources and check every byte.
show_runs_and_clean() {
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
}
