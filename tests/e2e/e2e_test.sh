#!/usr/bin/env bash
# The whole profiling cycle on the example project PROFILE-ME, through the
# tickmeter command: instrument a copy, build it with PROFILE against the
# measurement runtime (32-bit Free Pascal), run it, read the runs back with
# the viewer core, clean the sources and build them again.
#
# Usage: e2e_test.sh CASE WORKDIR TICKMETER
#   CASE: cycle | never | activate | postmortem | distribution | portable
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
example="$root/examples/PROFILE-ME"
case_name="$1"
work="$2/$case_name"
tickmeter="$3"

# shellcheck source=../common/checks.sh
source "$root/tests/common/checks.sh"
stop() {
  fail "$*"
  finish || true
  exit 1
}

# fresh_copy: PROFILE-ME in a clean work directory $dir; $orig keeps the
# sources as they were before instrumenting.
fresh_copy() {
  rm -rf "$work"
  dir="$work/PROFILE-ME"
  orig="$work/original"
  mkdir -p "$work"
  cp -r "$example" "$dir"
}
keep_original() {
  cp -r "$dir" "$orig"
}

# build32 NAME [options]: ppc386 build of the work copy into $dir/NAME.
build32() {
  local name="$1"
  shift
  rm -rf "$dir/units" && mkdir -p "$dir/units"
  if ! "$ppc" -n -Mdelphi -Rintel "$@" -Fu"$units/*" -Fu"$root/runtime" -FU"$dir/units" \
    -o"$dir/$name" "$dir/profileme.dpr" >"$work/$name.log" 2>&1; then
    cat "$work/$name.log"
    stop "the work copy does not build with ppc386 $*"
  fi
}

# build64 NAME: the host's own x86_64 compiler, Delphi mode, no PROFILE.
build64() {
  local name="$1"
  rm -rf "$dir/units" && mkdir -p "$dir/units"
  if fpc -Mdelphi -FU"$dir/units" -o"$dir/$name" "$dir/profileme.dpr" >"$work/$name.log" 2>&1; then
    ok
  else
    cat "$work/$name.log"
    fail "the work copy does not build with fpc -Mdelphi (x86_64) without PROFILE"
  fi
}

# same_sources: every file of the example is back byte for byte, and no
# backup copy (name ending in Y) is left.
same_sources() {
  local f backups
  for f in "$orig"/*; do
    check "$(basename "$f") is back byte for byte" cmp -s "$f" "$dir/$(basename "$f")"
  done
  backups="$(find "$dir" -maxdepth 1 -name '*Y' -printf '%f ')"
  check "no backup files left: $backups" [ -z "$backups" ]
}

# expected_calls SCALE: "unit class method calls" of every method that
# PROFILE-ME calls when its workbench runs at SCALE (1 with --quick, else
# 20). Derived from the program:
#   BuildShapes(2000 * S): a circle for every odd index, a rectangle for
#     every even one, each constructor calling TShape.Create; a circle's
#     radius comes from Square.
#   TotalArea: Area of every shape, each through the Double Max (the
#     second overload, listed as Max#2).
#   SortMany(20000 * S): RandomNumbers and SortNumbers once, QuickSort as
#     often as quicksort_calls.awk counts for those numbers.
#   FindPrimes(10000 * S): IsPrime for 2 .. 10000 * S.
#   The checksum block: the Integer Max for each of the 20000 * S numbers.
#   ClearShapes from BuildShapes and from Destroy; Numbers' initialization
#   calls FillSquares.
expected_calls() {
  local s="$1" quicksort
  quicksort="$(awk -v count=$((20000 * s)) -f "$here/quicksort_calls.awk")"
  cat <<EOF
Numbers --- Max $((20000 * s))
Numbers --- Max#2 $((2000 * s))
Numbers --- IsPrime $((10000 * s - 1))
Numbers --- CountPrimes 1
Numbers --- SortNumbers(QuickSort) $quicksort
Numbers --- SortNumbers 1
Numbers --- RandomNumbers 1
Numbers --- Square $((1000 * s))
Numbers --- FillSquares 1
Numbers --- INITIALIZATION 1
Numbers --- FINALIZATION 1
Shapes TShape Create $((2000 * s))
Shapes TCircle Create $((1000 * s))
Shapes TCircle Area $((1000 * s))
Shapes TRectangle Create $((1000 * s))
Shapes TRectangle Area $((1000 * s))
Shapes TWorkbench Destroy 1
Shapes TWorkbench ClearShapes 2
Shapes TWorkbench BuildShapes 1
Shapes TWorkbench TotalArea 1
Shapes TWorkbench SortMany 1
Shapes TWorkbench FindPrimes 1
Shapes TWorkbench Run 1
Shapes TWorkbench Run(Checksum) 1
Shapes TWorkbench Report 1
EOF
}

# roots: the measured methods that no measured method calls, one per line.
# All measured time is spent inside one of them, so the sum of their times
# with callees is the run's total. With measurement from the start they
# are what the program's main block and its units' sections call.
roots='Numbers --- INITIALIZATION
Numbers --- FINALIZATION
Shapes TWorkbench Run
Shapes TWorkbench Report
Shapes TWorkbench Destroy'

# view RUN: the Details page of RUN in cycles, as "unit class method calls
# own/call own-sum with/call with-sum %own" lines (digit grouping removed),
# in $work/viewN.rows; the status panel text in $status.
view() {
  local run="$1" out="$work/view$1.out"
  if ! "$tickmeter" view "$dir/profileme.txt" --run "$run" --cycles >"$out" 2>&1; then
    cat "$out"
    stop "tickmeter view of run $run fails"
  fi
  awk -F'\t' -v r="$run" '$1 == r {
      for (i = 5; i <= 11; i++) gsub(",", "", $i)
      print $2, $3, $4, $6, $7, $8, $9, $10, $5
    }' "$out" >"$work/view$run.rows"
  status="$(sed -n 's/^status\t//p' "$out")"
}

# check_run RUN EXPECTED: the viewer's records of RUN against EXPECTED, a
# file of "unit class method calls" lines of every measured method.
check_run() {
  local run="$1" expected="$2" rows="$work/view$1.rows" bad total
  view "$run"
  check "run $run loads and shows its total: $status" grep -q 'Total RT' <<<"$status"
  # Every called method with its number of calls, and nothing else.
  bad="$(diff <(sort "$expected") <(awk '{print $1, $2, $3, $4}' "$rows" | sort) || true)"
  check "run $run: methods and calls as the program makes them (< expected, > viewed):
$bad" [ -z "$bad" ]
  # Time without called methods never exceeds the time with them.
  bad="$(awk '$5 > $7 || $6 > $8 {print $1, $2, $3}' "$rows")"
  check "run $run: own time above time with callees in: $bad" [ -z "$bad" ]
  # The sum of the times without called methods is the run's total: the
  # viewer's total, the roots' time with callees, and 100 % of the
  # runtime's own percentages, each within 5 %.
  total="$(sed -n 's/.*Total RT: \([0-9,]*\) CPU-cycles.*/\1/p' <<<"$status" | tr -d ,)"
  bad="$(awk -v total="${total:-0}" -v roots="$(paste -sd'|' <<<"$roots")" '
      BEGIN { wanted = split(roots, list, "|"); for (i = 1; i <= wanted; i++) root[list[i]] = 1 }
      { own += $6; pct += $9; if (($1 " " $2 " " $3) in root) { rootsum += $8; n++ } }
      function off(a, b) { return a > b * 1.05 || a < b * 0.95 }
      END {
        if (n != wanted) print "found " n " of the " wanted " roots"
        if (own <= 0) print "no time measured"
        if (off(own, total)) print "own sum " own " against the viewer total " total
        if (off(own, rootsum)) print "own sum " own " against the roots with callees " rootsum
        if (off(pct, 100)) print "own percentages add up to " pct
      }' "$rows")"
  check "run $run: own times add up to the run's total: $bad" [ -z "$bad" ]
}

# never_page: the viewer's never-called list, as "unit class method" lines.
never_page() {
  "$tickmeter" view "$dir/profileme.txt" --page never | awk -F'\t' 'NR > 1 && $1 != "status" &&
    $1 != "comment" {print $1, $2, $3}'
}

case "$case_name" in
cycle)
  compiler
  fresh_copy
  keep_original
  # The options a console program built with our runtime honours: nested
  # procedures, initialization and finalization sections, assembler
  # methods, threads, the readable report in cycles, measurement from the
  # start.
  "$tickmeter" profile "$dir/profileme.dpr" --local --init-final --asm --threads --ascii --cycles \
    --activation start >"$work/profile.out" 2>&1 || { cat "$work/profile.out"; stop "tickmeter profile fails"; }
  check "method list written" [ -s "$dir/proflst.asc" ]
  for key in AUTOSTART=1 THREADS=1 ASCIIEXPORT=1 CYCLES=1; do
    check "profile.ini has $key" grep -qx "$key" "$dir/profile.ini"
  done

  # Without PROFILE the instrumented sources are the plain program.
  build64 plain64
  (cd "$dir" && ./plain64 --quick) >"$work/plain64.out" 2>&1 || fail "the x86_64 build does not run"

  build32 profileme -dPROFILE
  (cd "$dir" && "$run386" ./profileme --quick) >"$work/run1.out" 2>&1 || fail "run 1 fails"
  (cd "$dir" && "$run386" ./profileme) >"$work/run2.out" 2>&1 || fail "run 2 fails"
  check "the measured program computes what the plain one does" \
    [ "$(tail -1 "$work/run1.out")" = "$(tail -1 "$work/plain64.out")" ]

  expected_calls 1 >"$work/expected1"
  expected_calls 20 >"$work/expected2"
  check_run 1 "$work/expected1"
  check_run 2 "$work/expected2"
  check "a readable report in cycles for each run" \
    [ "$(grep -c '^Details (times in cycles)$' "$dir/profileme.rpt")" -eq 2 ]
  check "no never-called methods: $(never_page | tr '\n' ' ')" [ -z "$(never_page)" ]

  # Run 1 as the reference run: its history holds run 1's calls.
  "$tickmeter" history "$dir/profileme.txt" --run 1 >"$work/history.out" 2>&1 || fail "tickmeter history fails"
  bad="$(diff <(sort "$work/expected1") <(awk -F, '{print $1, $2, $3, $4}' "$dir/profileme.hst" | sort) || true)"
  check "history file holds run 1's calls: $bad" [ -z "$bad" ]
  "$tickmeter" view "$dir/profileme.txt" --run 2 --marks >"$work/view2-marks.out" 2>&1 ||
    fail "tickmeter view with a history fails"

  "$tickmeter" clean "$dir/profileme.dpr" --delete-results --delete-history --delete-settings \
    >"$work/clean.out" 2>&1 || { cat "$work/clean.out"; stop "tickmeter clean fails"; }
  same_sources
  for f in profileme.txt profileme.tx2 profileme.nev profileme.hst proflst.asc profile.ini; do
    check "clean deleted $f" [ ! -e "$dir/$f" ]
  done
  build32 cleaned
  (cd "$dir" && "$run386" ./cleaned --quick) >"$work/cleaned.out" 2>&1 || fail "the cleaned program fails"
  check "the cleaned program computes what the measured one did" \
    [ "$(tail -1 "$work/cleaned.out")" = "$(tail -1 "$work/run1.out")" ]
  ;;

never)
  # A copy in which TWorkbench.BuildShapes computes the circles' radius
  # itself, so that Square is never called.
  compiler
  fresh_copy
  sed -i 's/Square(I mod 100)/Sqr(I mod 100)/' "$dir/shapes.pas"
  check "the work copy no longer calls Square" [ -z "$(grep -n 'Square(' "$dir/shapes.pas" || true)" ]
  keep_original
  "$tickmeter" profile "$dir/profileme.dpr" --local --init-final >"$work/profile.out" 2>&1 ||
    { cat "$work/profile.out"; stop "tickmeter profile fails"; }
  build32 profileme -dPROFILE
  (cd "$dir" && "$run386" ./profileme --quick) >/dev/null 2>&1 || fail "run 1 fails"
  (cd "$dir" && "$run386" ./profileme --quick) >/dev/null 2>&1 || fail "run 2 fails"
  expected_calls 1 | grep -vx 'Numbers --- Square [0-9]*' >"$work/expected"
  for run in 1 2; do
    check_run "$run" "$work/expected"
  done
  check "the never-called list is Square alone: $(never_page | tr '\n' ' ')" \
    [ "$(never_page)" = 'Numbers --- Square' ]
  # Every instrumented method is either measured or listed as never called.
  bad="$(diff <(sed 's/^[0-9]*,//' "$dir/proflst.asc" | sort) \
    <({ awk '{print $1, $2, $3}' "$work/view1.rows"; never_page; } |
      awk '{print $1 "-" ($2 == "---" ? "" : $2 ".") $3}' | sort) || true)"
  check "measured and never-called methods are the method list: $bad" [ -z "$bad" ]
  "$tickmeter" clean "$dir/profileme.dpr" >"$work/clean.out" 2>&1 || stop "tickmeter clean fails"
  same_sources
  ;;

activate)
  # A "//PROFILE-ACTIVATE" comment before TWorkbench.SortMany, and
  # measurement that starts when that method is entered. A method is
  # measured when measurement is on at its entry, so what starts before
  # SortMany is not: Numbers' initialization, Run itself, BuildShapes with
  # the shapes it makes and TotalArea with the areas it adds; ClearShapes
  # is measured only when Destroy calls it.
  compiler
  fresh_copy
  sed -i 's|^procedure TWorkbench.SortMany(Count: Integer);|//PROFILE-ACTIVATE\n&|' "$dir/shapes.pas"
  keep_original
  "$tickmeter" profile "$dir/profileme.dpr" --local --init-final --activation method \
    >"$work/profile.out" 2>&1 || { cat "$work/profile.out"; stop "tickmeter profile fails"; }
  check "SortMany alone is marked activating: $(grep '^+' "$dir/proflst.asc" | tr '\n' ' ')" \
    [ "$(grep '^+' "$dir/proflst.asc" | sed 's/^+[0-9]*,//')" = 'Shapes-TWorkbench.SortMany' ]
  check "measurement starts at an activating method" grep -qx 'AUTOSTART=2' "$dir/profile.ini"
  build32 profileme -dPROFILE
  (cd "$dir" && "$run386" ./profileme --quick) >/dev/null 2>&1 || fail "the run fails"
  before='Numbers --- (FillSquares|INITIALIZATION|Square|Max#2)|Shapes (TShape|TCircle|TRectangle) [A-Za-z]+|Shapes TWorkbench (Run|BuildShapes|TotalArea)'
  expected_calls 1 | grep -Ev "^($before) [0-9]+$" |
    sed 's/^Shapes TWorkbench ClearShapes 2$/Shapes TWorkbench ClearShapes 1/' >"$work/expected"
  roots='Shapes TWorkbench SortMany
Shapes TWorkbench FindPrimes
Shapes TWorkbench Run(Checksum)
Shapes TWorkbench Report
Shapes TWorkbench Destroy
Numbers --- FINALIZATION'
  check_run 1 "$work/expected"
  bad="$(diff <(expected_calls 1 | grep -Ex "($before) [0-9]+" | sed 's/ [0-9]*$//' | sort) \
    <(never_page | sort) || true)"
  check "the methods started before SortMany are listed as never measured: $bad" [ -z "$bad" ]
  "$tickmeter" clean "$dir/profileme.dpr" >"$work/clean.out" 2>&1 || stop "tickmeter clean fails"
  same_sources
  ;;

postmortem)
  # Post-mortem review inserts an "except else" handler without "on"
  # clauses, which Free Pascal 3.2 does not compile; the round trip is
  # checked on the sources, and the plain build without PROFILE.
  fresh_copy
  keep_original
  "$tickmeter" pm "$dir/profileme.dpr" --local >"$work/pm.out" 2>&1 || { cat "$work/pm.out"; stop "tickmeter pm fails"; }
  entries="$(grep -c 'Meascore.PomoEnter(' "$dir/numbers.pas" "$dir/shapes.pas" | awk -F: '{n += $2} END {print n}')"
  exits="$(grep -c 'Meascore.PomoExit(' "$dir/numbers.pas" "$dir/shapes.pas" | awk -F: '{n += $2} END {print n}')"
  listed="$(wc -l <"$dir/proflst.asc")"
  check "an entry and an exit line per listed method ($entries, $exits, $listed)" \
    [ "$entries,$exits" = "$listed,$listed" ]
  check "post-mortem settings" grep -qx 'PMR=1' "$dir/profile.ini"
  build64 pm64
  (cd "$dir" && ./pm64 --quick) >/dev/null 2>&1 || fail "the x86_64 build of the post-mortem sources fails to run"
  "$tickmeter" clean "$dir/profileme.dpr" --delete-settings >"$work/clean.out" 2>&1 || stop "tickmeter clean fails"
  rm -rf "$dir/units" "$dir/pm64"
  same_sources
  names() { find "$1" -mindepth 1 -printf '%f\n' | sort | tr '\n' ' '; }
  check "nothing but the sources left: $(names "$dir")" [ "$(names "$dir")" = "$(names "$orig")" ]
  ;;

portable)
  # Every kind of routine in the modes fpc, objfpc and delphi, with a
  # configuration include file: profiled with the portable statements, built
  # natively with PROFILE, run with the same output as the plain build, the
  # results read back; then post-mortem statements the same way; cleaned
  # back byte for byte.
  fixture="$root/tests/data/e2e/portable"
  rm -rf "$work" && mkdir -p "$work"
  dir="$work/kinds"
  cp -r "$fixture" "$dir"
  native() { # native NAME [options]: fpc build of the work copy into $dir/NAME
    local name="$1"
    shift
    rm -rf "$dir/units" && mkdir -p "$dir/units"
    (cd "$dir" && fpc "$@" -Fu"$root/runtime" -FU"$dir/units" -o"$dir/$name" kinds.dpr) \
      >"$work/$name.log" 2>&1 || { cat "$work/$name.log"; stop "$name does not build"; }
  }
  native plain
  (cd "$dir" && ./plain >"$work/out.plain") || stop "the plain build fails to run"

  "$tickmeter" profile "$dir/kinds.dpr" --statements portable --local --init-final \
    >"$work/profile.out" 2>&1 || stop "tickmeter profile fails"
  check "no include file reported missing" bash -c "! grep -q 'not found' '$work/profile.out'"
  native prof -dPROFILE
  (cd "$dir" && ./prof >"$work/out.prof") || fail "the profiled build fails to run"
  check "the profiled build prints what the plain one does" cmp -s "$work/out.plain" "$work/out.prof"
  "$tickmeter" view "$dir/prof.txt" >"$work/view.out" 2>&1 || fail "the results do not load"
  for method in "Outer(Middle-Inner)" "Sum(Add)" "Count" "Make" "Push" "Deep" "Init" "Extra"; do
    check "$method was measured" grep -q -P "\t\Q$method\E\t" "$work/view.out"
  done
  check "a call graph was written" [ -s "$dir/prof.cgr" ]

  "$tickmeter" pm "$dir/kinds.dpr" --statements portable --local >"$work/pm.out" 2>&1 ||
    stop "tickmeter pm fails"
  native pm -dPROFILE
  (cd "$dir" && ./pm >"$work/out.pm") || fail "the post-mortem build fails to run"
  check "the post-mortem build prints what the plain one does" cmp -s "$work/out.plain" "$work/out.pm"
  check "a post-mortem trace was written" [ -s "$dir/pm.pmr" ]

  "$tickmeter" clean "$dir/kinds.dpr" --delete-results --delete-settings >"$work/clean.out" 2>&1 ||
    stop "tickmeter clean fails"
  for f in "$fixture"/*; do
    check "$(basename "$f") is back byte for byte" cmp -s "$f" "$dir/$(basename "$f")"
  done
  ;;

distribution)
  # The installer copies the six runtime files, the unit sources under their
  # own names and the form file, and stops at a missing one.
  rm -rf "$work" && mkdir -p "$work"
  printf 'installer stand-in\n' >"$work/installer"
  cmake -DSOURCE_DIR="$root" -DDEST="$work/dist" -DPROFILER= -DINSTALLER="$work/installer" \
    -P "$root/installer/dist/makedistribution.cmake" >"$work/dist.out" 2>&1 || stop "distribution layout fails"
  for f in meascalib.pas measaux.pas meascore.pas measinit.pas measlive.pas; do
    check "distribution holds $f as runtime/$f" cmp -s "$root/runtime/$f" "$work/dist/$f"
  done
  check "distribution holds Measlive.xfm" cmp -s "$root/runtime/Measlive.xfm" "$work/dist/Measlive.xfm"
  ;;

*)
  echo "unknown case $case_name"
  exit 2
  ;;
esac

finish
