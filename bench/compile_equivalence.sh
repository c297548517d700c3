#!/usr/bin/env bash
# Compile-equivalence of instrumented real programs with Free Pascal.
#
# For every program of bench/equivalence/programs.txt (examples of the Free
# Pascal packages, built with the package sources they use):
#   1. copy its sources into a fresh project directory (main program as
#      <name>.dpr) and build it with fpc (x86_64);
#   2. tickmeter profile with every option; build again without PROFILE; the
#      machine code of every object file must equal the original's
#      (bench/equivalence/compare_code.sh; Assert line numbers aside);
#   3. tickmeter clean; every source must equal its original (byte for byte,
#      or equal but for blanks and line breaks where a line was split);
#   3b. natively on x86_64 with the portable statements: instrument with every
#      option, build with PROFILE against our measurement runtime; for a
#      deterministic program, run the uninstrumented and the instrumented
#      builds: same output, and the result file loads in the viewer; clean,
#      every source back;
#   4. with the 32-bit compiler and our measurement runtime: instrument again
#      (with the 32-bit compiler's symbols), build with PROFILE; for a
#      deterministic program, run the uninstrumented and the instrumented
#      32-bit builds: same output, and the result file loads in the viewer
#      (tickmeter view); clean again, every source back.
# Then the same project is instrumented in post-mortem mode, built without
# PROFILE (same code again) and cleaned.
#
# Prints one table row a program and a summary. A check listed in
# bench/equivalence/expected-failures.txt is shown as "xfail"; when it passes
# it shows "XPASS" (the fault is mended: take the line out of the list).
# Exit status 0 when every check passed or failed as expected.
#
#   bench/compile_equivalence.sh [build-dir] [work-dir]
#     build-dir: where cli/tickmeter is (default build/release; built if missing)
#     work-dir:  scratch space (default build-dir/equivalence)
# TICKMETER_FPC_SOURCE may name the Free Pascal source root
# (default /usr/share/fpcsrc/<newest version>); TICKMETER_EQ_ONLY may name
# the programs to take ("regexpr hashmd"); TICKMETER_EQ_NO386=1 skips step 3.
set -uo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath -m "${1:-$here/build/release}")"
work="$(realpath -m "${2:-$build/equivalence}")"
eqdir="$here/bench/equivalence"
tickmeter="$build/cli/tickmeter"

if [ ! -x "$tickmeter" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTICKMETER_GUI=OFF >/dev/null &&
    cmake --build "$build" --target tickmeter -j2 || exit 2
fi

src="${TICKMETER_FPC_SOURCE:-}"
if [ -z "$src" ]; then
  src="$(ls -d /usr/share/fpcsrc/*/ 2>/dev/null | sort -V | tail -1)"
fi
src="${src%/}"
if [ ! -d "$src/packages" ]; then
  echo "compile_equivalence: no Free Pascal sources (install fpc-source or set TICKMETER_FPC_SOURCE)" >&2
  exit 2
fi
command -v fpc >/dev/null || { echo "compile_equivalence: fpc is not installed" >&2; exit 2; }

ppc386=""
if [ "${TICKMETER_EQ_NO386:-0}" != 1 ]; then
  if out386="$("$here/scripts/fetch-fpc386.sh" 2>/dev/null)"; then
    ppc386="$(sed -n 1p <<<"$out386")"
    units386="$(sed -n 2p <<<"$out386")"
    run386="$(dirname "$ppc386")/run386"
  else
    echo "compile_equivalence: no 32-bit compiler; the PROFILE builds are skipped" >&2
  fi
fi

mkdir -p "$work"
declare -A xfail=()
while IFS= read -r line; do
  line="${line%%#*}"
  line="$(echo "$line" | xargs)"
  [ -n "$line" ] && xfail["$line"]=1
done <"$eqdir/expected-failures.txt"

failures=0
xfails=0
xpasses=0
# verdict NAME CHECK OK(0/1): the table cell of one check.
verdict() {
  local key="$1:$2"
  if [ "$3" -eq 0 ]; then
    if [ -n "${xfail[$key]:-}" ]; then
      xpasses=$((xpasses + 1))
      cell="XPASS"
    else
      cell="yes"
    fi
  else
    if [ -n "${xfail[$key]:-}" ]; then
      xfails=$((xfails + 1))
      cell="xfail"
    else
      failures=$((failures + 1))
      cell="NO"
    fi
  fi
}

# Assertions are compiled in (-Sa) so that the line numbers they pass show up
# in the code; compare_code.sh tells them apart from real differences.
fpc_build() { # fpc_build DIR OUT-SUBDIR [extra options]: x86_64 build of DIR/<name>.dpr
  local dir="$1" sub="$2"
  shift 2
  rm -rf "$dir/$sub" && mkdir -p "$dir/$sub/units"
  (cd "$dir/project" && fpc -Sa -FU"$dir/$sub/units" -FE"$dir/$sub" -o"$dir/$sub/prog" "$@" "$name.dpr") \
    >"$dir/$sub.log" 2>&1
}

# The inserted statements are Intel-syntax asm blocks inside try/finally, as
# the target compiler takes them; Free Pascal needs -Rintel for the former
# and, in its default mode, -Sx for the latter. Both builds of a program get
# the same options.
ppc386_build() { # ppc386_build DIR SOURCE-SUBDIR OUT-SUBDIR [extra options]: 32-bit build, program DIR/OUT/<name>
  local dir="$1" from="$2" sub="$3"
  shift 3
  rm -rf "$dir/$sub" && mkdir -p "$dir/$sub/units"
  (cd "$dir/$from" && "$ppc386" -n -Rintel -Sx -Fu"$units386/*" -Fu"$here/runtime" -FU"$dir/$sub/units" \
    -FE"$dir/$sub" -o"$dir/$sub/$name" "$@" "$name.dpr") >"$dir/$sub.log" 2>&1
}

# sources_back DIR: every file of the project equals its pristine copy; sets
# split_only to the number that are equal only but for blanks and line breaks.
sources_back() {
  local dir="$1" f rel bad=0
  split_only=0
  for f in "$dir/pristine"/*; do
    rel="$(basename "$f")"
    # The option file is the bench's own, rewritten for the 32-bit pass.
    [ "$rel" = "$name.kof" ] && continue
    if ! cmp -s "$f" "$dir/project/$rel"; then
      if [ -f "$dir/project/$rel" ] &&
        [ "$(tr -d ' \t\r\n' <"$f" | md5sum)" = "$(tr -d ' \t\r\n' <"$dir/project/$rel" | md5sum)" ]; then
        split_only=$((split_only + 1))
      else
        echo "  $name: $rel does not come back" >>"$work/details.txt"
        bad=1
      fi
    fi
  done
  # Nothing left behind but what the builds and runs produce.
  for f in "$dir/project"/*; do
    rel="$(basename "$f")"
    case "$rel" in *.paY | *.dpY | *.inY)
      echo "  $name: backup $rel left behind" >>"$work/details.txt"
      bad=1
      ;;
    esac
  done
  return $bad
}

# same_run DIR PLAIN PROFILED RESULTS TAG [RUNNER...]: run the plain and the
# profiled build, each on a fresh copy of the sources; ok=0 when both print
# the same and the profiled run's result file loads in the viewer.
same_run() {
  local d="$1" plain="$2" profiled="$3" results="$4" tag="$5"
  shift 5
  ok=1
  rm -rf "$d/run" && cp -r "$d/pristine" "$d/run"
  (cd "$d/run" && timeout 300 "$@" "$plain" </dev/null >"$d/out$tag.orig" 2>&1)
  rm -rf "$d/run" && cp -r "$d/pristine" "$d/run"
  (cd "$d/run" && timeout 300 "$@" "$profiled" </dev/null >"$d/out$tag.prof" 2>&1)
  if ! cmp -s "$d/out$tag.orig" "$d/out$tag.prof"; then
    echo "  $name: output differs (see $d/out$tag.orig, $d/out$tag.prof)" >>"$work/details.txt"
  elif [ -s "$results" ] && "$tickmeter" view "$results" >"$d/view$tag.log" 2>&1; then
    ok=0
  else
    echo "  $name: no result file that the viewer loads (see $d/view$tag.log)" >>"$work/details.txt"
  fi
}

all_options=(--local --init-final --asm --threads --inherited --deactivate --ascii --cycles --on-top
  --activation start)

: >"$work/details.txt"
printf '%-11s %6s %8s %7s %9s %7s %8s %8s %8s %8s %8s %6s\n' program units methods builds "same code" \
  cleaned "64 prof" "64 out" "pm code" "pm clean" "386 prof" "same out"
printf '%s\n' "---------------------------------------------------------------------------------------------------------------"

total_units=0
total_methods=0
while IFS='|' read -r name main dirs run; do
  name="$(xargs <<<"$name")"
  [ -z "$name" ] || [[ "$name" == \#* ]] && continue
  if [ -n "${TICKMETER_EQ_ONLY:-}" ] && ! grep -qw -- "$name" <<<"$TICKMETER_EQ_ONLY"; then
    continue
  fi
  main="$(xargs <<<"$main")"
  dirs="$(xargs <<<"$dirs")"
  run="$(xargs <<<"$run")"
  dir="$work/$name"
  rm -rf "$dir" && mkdir -p "$dir/project"

  # The project: every file of the listed folders, flat; .pp becomes .pas
  # unless a .pas of that name exists (the driver visits .pas, .inc, .dpr).
  for d in $dirs; do
    for f in "$src/$d" "$src/$d"/*; do
      [ -f "$f" ] || continue
      base="$(basename "$f")"
      case "$base" in *.pp) [ -e "$src/$d/${base%.pp}.pas" ] || base="${base%.pp}.pas" ;; esac
      [ "$src/$main" -ef "$f" ] && continue
      [ -e "$dir/project/$base" ] || cp "$f" "$dir/project/$base"
    done
  done
  cp "$src/$main" "$dir/project/$name.dpr"
  # Symbols that the instrumenter's conditional evaluation should see as the compiler does.
  printf '[Directories]\nSearchPath=\nConditionals=FPC;UNIX;LINUX;CPU64;CPUX86_64;ENDIAN_LITTLE\n' \
    >"$dir/project/$name.kof"
  cp -p "$dir/project" "$dir/pristine" -r
  units="$(ls "$dir/project" | grep -c -E '\.(pas|inc|dpr)$')"

  # 1. The original.
  if ! fpc_build "$dir" orig; then
    echo "  $name: the original does not build (see $dir/orig.log)" >>"$work/details.txt"
    printf '%-11s %6s %s\n' "$name" "$units" "original does not build: skipped"
    continue
  fi
  ounits="$(ls "$dir/orig/units"/*.o 2>/dev/null | wc -l)"
  total_units=$((total_units + ounits))

  # 2. Instrumented with every option, built without PROFILE.
  "$tickmeter" profile "$dir/project/$name.dpr" "${all_options[@]}" >"$dir/profile.log" 2>&1
  profiled=$?
  methods=0
  [ -f "$dir/project/proflst.asc" ] && methods="$(grep -c -E '^[0-9]+,' "$dir/project/proflst.asc")"
  total_methods=$((total_methods + methods))
  cp -r "$dir/project" "$dir/instrumented"
  fpc_build "$dir" prof
  verdict "$name" build $(( $? != 0 || profiled != 0 ))
  c_build="$cell"
  if [ "$c_build" = yes ] || [ "$c_build" = XPASS ]; then
    code="$("$eqdir/compare_code.sh" "$dir/orig/units" "$dir/prof/units")"
    verdict "$name" code $?
    [ "$code" = same ] || echo "  $name: $code" >>"$work/details.txt"
  else
    echo "  $name: instrumented build fails: $(grep -m3 -E 'Error|Fatal' "$dir/prof.log" | tr '\n' ' ')" \
      >>"$work/details.txt"
    verdict "$name" code 1
  fi
  c_code="$cell"

  # 3. Clean.
  "$tickmeter" clean "$dir/project/$name.dpr" --delete-results --delete-settings >"$dir/clean.log" 2>&1
  cleaned=$?
  sources_back "$dir"
  verdict "$name" clean $(( $? != 0 || cleaned != 0 ))
  c_clean="$cell"
  [ "$split_only" -gt 0 ] && c_clean="$c_clean($split_only)"

  # 3b. The native PROFILE build with the portable statements, its run and
  # the viewer; then clean again.
  "$tickmeter" profile "$dir/project/$name.dpr" --statements portable "${all_options[@]}" \
    >"$dir/profile64.log" 2>&1
  profiled=$?
  rm -rf "$dir/instrumented64" && cp -r "$dir/project" "$dir/instrumented64"
  fpc_build "$dir" prof64 -dPROFILE -Fu"$here/runtime"
  verdict "$name" build64 $(( $? != 0 || profiled != 0 ))
  c_64="$cell"
  [ "$c_64" = yes ] || echo "  $name: portable PROFILE build: $(grep -m3 -E 'Error|Fatal' "$dir/prof64.log" | tr '\n' ' ')" >>"$work/details.txt"
  c_64out="-"
  if [ "$run" = run ] && [ -x "$dir/prof64/prog" ]; then
    cp "$dir/project/profile.ini" "$dir/project/proflst.asc" "$dir/prof64/"
    same_run "$dir" "$dir/orig/prog" "$dir/prof64/prog" "$dir/prof64/prog.txt" 64
    verdict "$name" output64 $ok
    c_64out="$cell"
  fi
  "$tickmeter" clean "$dir/project/$name.dpr" --delete-results --delete-settings >"$dir/clean64.log" 2>&1
  cleaned=$?
  sources_back "$dir"
  verdict "$name" clean64 $(( $? != 0 || cleaned != 0 ))
  [ "$cell" = yes ] || c_64="$c_64/clean:$cell"

  # 4. The 32-bit PROFILE build, runs and viewer. The project is instrumented
  # again with the symbols the 32-bit compiler defines (the instrumenter
  # decides by them which branch of a conditional it measures), and cleaned
  # afterwards. A program whose original does not build for i386 (it needs
  # package units that only the 64-bit installation has) counts as "n/a".
  c_386="-"
  c_out="-"
  if [ -n "$ppc386" ]; then
    if ! ppc386_build "$dir" pristine orig386; then
      c_386="n/a"
      [ "$run" = run ] && c_out="n/a"
      echo "  $name: not built for i386: $(grep -m1 -E 'Fatal' "$dir/orig386.log")" >>"$work/details.txt"
    else
      printf '[Directories]\nSearchPath=\nConditionals=FPC;UNIX;LINUX;CPU32;CPU386;CPUI386;ENDIAN_LITTLE\n' \
        >"$dir/project/$name.kof"
      "$tickmeter" profile "$dir/project/$name.dpr" "${all_options[@]}" >"$dir/profile386.log" 2>&1
      rm -rf "$dir/instrumented386" && cp -r "$dir/project" "$dir/instrumented386"
      ppc386_build "$dir" project prof386 -dPROFILE
      verdict "$name" build386 $?
      c_386="$cell"
      [ "$c_386" = yes ] || echo "  $name: 32-bit PROFILE build: $(grep -m3 -E 'Error|Fatal' "$dir/prof386.log" | tr '\n' ' ')" >>"$work/details.txt"
      if [ "$run" = run ] && [ -x "$dir/prof386/$name" ]; then
        # The runtime reads profile.ini and proflst.asc beside the program and
        # writes its results there (<program>.txt).
        cp "$dir/project/profile.ini" "$dir/project/proflst.asc" "$dir/prof386/"
        same_run "$dir" "$dir/orig386/$name" "$dir/prof386/$name" "$dir/prof386/$name.txt" "" "$run386"
        verdict "$name" output $ok
        c_out="$cell"
      fi
      "$tickmeter" clean "$dir/project/$name.dpr" --delete-results --delete-settings >"$dir/clean386.log" 2>&1
      cleaned=$?
      sources_back "$dir"
      verdict "$name" clean386 $(( $? != 0 || cleaned != 0 ))
      [ "$cell" = yes ] || c_386="$c_386/clean:$cell"
    fi
    cp "$dir/pristine/$name.kof" "$dir/project/$name.kof"
  fi

  # Post-mortem mode: code without PROFILE unchanged, and clean gives every source back.
  "$tickmeter" pm "$dir/project/$name.dpr" --local --asm --threads >"$dir/pm.log" 2>&1
  pmrun=$?
  if fpc_build "$dir" pm && [ "$pmrun" -eq 0 ]; then
    "$eqdir/compare_code.sh" "$dir/orig/units" "$dir/pm/units" >"$dir/pm.code"
    verdict "$name" pmcode $?
  else
    echo "  $name: post-mortem build fails: $(grep -m3 -E 'Error|Fatal' "$dir/pm.log" | tr '\n' ' ')" \
      >>"$work/details.txt"
    verdict "$name" pmcode 1
  fi
  c_pmcode="$cell"
  "$tickmeter" clean "$dir/project/$name.dpr" --delete-settings >"$dir/clean2.log" 2>&1
  cleaned=$?
  sources_back "$dir"
  verdict "$name" pmclean $(( $? != 0 || cleaned != 0 ))
  c_pmclean="$cell"

  printf '%-11s %6s %8s %7s %9s %7s %8s %8s %8s %8s %8s %6s\n' "$name" "$ounits" "$methods" "$c_build" "$c_code" \
    "$c_clean" "$c_64" "$c_64out" "$c_pmcode" "$c_pmclean" "$c_386" "$c_out"
done <"$eqdir/programs.txt"

echo
echo "units compiled: $total_units, methods instrumented: $total_methods"
echo "failed: $failures, failed as expected: $xfails, passed though expected to fail: $xpasses"
echo "(units: object files of the original build; cleaned: number in brackets = files equal but"
echo " for blanks and line breaks, where instrumenting split a line)"
if [ -s "$work/details.txt" ]; then
  echo
  echo "Details:"
  awk '!seen[$0]++' "$work/details.txt"
fi
[ "$failures" -eq 0 ]
