#!/usr/bin/env bash
# Run driver benchmark: profile and clean of the whole Free Pascal source tree
# through the tickmeter command, next to a plain line-copy pass over the same
# files (read every line, write it to a new file, rename that over the old one).
# The tree is copied into a scratch project whose option file names every
# source directory in its search path. Prints the three times and the ratios
# profile / line copy in wall time and in processor time (user + system; the
# target is 1.5 or less). Wall time depends much on the disk: deleting a file
# whose blocks are allocated or still being written out waits for the disk,
# and the profile pass deletes (as backups) the files the first copy pass
# wrote, whose rename over the old files started writing them out at once.
#
#   bench/run_driver.sh [build-dir]      (default: build/release)
# TICKMETER_FPC_SOURCE may name the source root (default /usr/share/fpcsrc/<version>).
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build/release}"
source_root="${TICKMETER_FPC_SOURCE:-$(ls -d /usr/share/fpcsrc/*/ 2>/dev/null | sort -V | tail -1)}"
if [ -z "$source_root" ] || [ ! -d "$source_root" ]; then
  echo "run_driver.sh: no Free Pascal source tree (apt-get install fpc-source)" >&2
  exit 1
fi

if [ ! -x "$build/cli/tickmeter" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTICKMETER_GUI=OFF >/dev/null
  cmake --build "$build" --target tickmeter -j2
fi
tickmeter="$build/cli/tickmeter"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
c++ -O2 -std=c++20 -o "$scratch/line_copy" "$here/bench/line_copy.cpp"

# The project: the tree below prj/src, a .dpr and a .kof naming every directory
# that holds a .pas or .inc file.
project="$scratch/prj"
mkdir -p "$project"
cp -r "$source_root" "$project/src"
printf 'program bench;\nbegin\nend.\n' > "$project/bench.dpr"
dirs="$(cd "$project" && find src \( -name '*.pas' -o -name '*.inc' \) -printf '%h\n' | sort -u | paste -sd:)"
printf '[Compiler]\nA=8\nO=0\n\n[Directories]\nOutputDir=\nSearchPath=%s\nConditionals=\n' "$dirs" > "$project/bench.kof"
files="$(find "$project" -type f \( -name '*.pas' -o -name '*.inc' -o -name '*.dpr' \) | wc -l)"
sync

# Each pass leaves "wall user system" seconds in $scratch/time.<pass>.
timed() { local pass="$1"; shift; /usr/bin/time -f '%e %U %S' -o "$scratch/time.$pass" "$@"; }
copy_pass() {
  find "$project" -type f \( -name '*.pas' -o -name '*.inc' -o -name '*.dpr' \) > "$scratch/list"
  timed "$1" "$scratch/line_copy" < "$scratch/list" > /dev/null
}

# The copy runs before and after the two runs; the faster of the two counts,
# so that neither side pays for the page cache alone.
copy_pass copy1
timed profile "$tickmeter" profile "$project/bench.dpr" --local --init-final --asm --kylix-dir "$scratch/kylix" \
  > "$scratch/profile.log" 2> "$scratch/profile.err" || { tail -5 "$scratch/profile.log" "$scratch/profile.err"; exit 1; }
methods="$(wc -l < "$project/proflst.asc")"
visited="$(grep -c '^   --- ' "$scratch/profile.log" || true)"
timed clean "$tickmeter" clean "$project/bench.dpr" --delete-settings --kylix-dir "$scratch/kylix" \
  > "$scratch/clean.log" 2> "$scratch/clean.err" || { tail -5 "$scratch/clean.log" "$scratch/clean.err"; exit 1; }
copy_pass copy2
copy1="$(cat "$scratch/time.copy1")"
copy2="$(cat "$scratch/time.copy2")"
profile="$(cat "$scratch/time.profile")"
clean="$(cat "$scratch/time.clean")"
if ! diff -rq "$source_root" "$project/src" > "$scratch/diff"; then
  echo "files not byte-equal after profile + clean (lines split by instrumenting included): $(wc -l < "$scratch/diff")"
fi

awk -v files="$files" -v visited="$visited" -v methods="$methods" \
    -v c1="$copy1" -v c2="$copy2" -v p="$profile" -v c="$clean" 'BEGIN {
  split(c1, a, " "); split(c2, b, " "); split(p, pr, " "); split(c, cl, " ")
  copy = a[1] < b[1] ? a[1] : b[1]
  printf "files: %d (visited by the run: %d), methods numbered: %d\n", files, visited, methods
  printf "              wall     user   system (s)\n"
  printf "line copy  %8.2f %8.2f %8.2f   (other pass: %.2f wall)\n", copy, (a[1] < b[1] ? a[2] : b[2]), (a[1] < b[1] ? a[3] : b[3]), (a[1] < b[1] ? b[1] : a[1])
  printf "profile    %8.2f %8.2f %8.2f\n", pr[1], pr[2], pr[3]
  printf "clean      %8.2f %8.2f %8.2f\n", cl[1], cl[2], cl[3]
  printf "profile / line copy (wall): %.2f\n", pr[1] / copy
  printf "profile / line copy (user + system): %.2f\n", (pr[2] + pr[3]) / (a[1] < b[1] ? a[2] + a[3] : b[2] + b[3])
}'
