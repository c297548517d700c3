#!/usr/bin/env bash
# Compares what `tickmeter info` reads from Lazarus projects with what
# lazbuild compiles: for each project and build mode, lazbuild builds it
# with --verbose, which prints the compiler's command line and every unit
# compiled. Prints one table:
#
#   project  mode  defines  same defines  same target  units  outside
#
# defines: the -d symbols of lazbuild's command line for the project;
# same defines: whether tickmeter's "Defined compiler symbols" (without
# PROFILE and the compiler's own symbols) are exactly these, in any order;
# same target: whether the executable lazbuild links (its -o) is the one
# beside which tickmeter puts the results;
# units: the project's units lazbuild compiled (not those of packages);
# outside: how many of them lie in no directory tickmeter profiles.
#
#   bench/lazarus_compare.sh [WORKDIR]      (default: build/lazarus-compare)
#
# TICKMETER and LAZARUS_SRC as in bench/lazarus_tree.sh.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
work=${1:-$root/build/lazarus-compare}
script=lazarus_compare
tools=(lazbuild fpc)
source bench/lazarus_tree.sh

# Project, its .lpi below the Lazarus tree, and the build modes to compare.
projects=(
  "LazUnicodeConsole|components/lazutils/examples/LazUnicode/LazUnicodeConsole.lpi|UTF8 UTF16"
  "pochecker|components/pochecker/Proj/pochecker.lpi|Release Debug"
  "lhelp|components/chmhelp/lhelp/lhelp.lpi|default Debug Release"
  "finddeclaration|components/codetools/examples/finddeclaration.lpi|default"
  "jcf|components/jcf2/CommandLine/Lazarus/jcf.lpi|default"
)

rows=()
for entry in "${projects[@]}"; do
  IFS='|' read -r name lpi modes <<<"$entry"
  lpi=$laz/$lpi
  main=$(sed -n 's/^Main source:\t//p' <("$TICKMETER" info "$lpi" "${lazarus[@]}"))
  for mode in $modes; do
    log=$work/logs/$name-$mode
    echo "== $name $mode" >&2
    "${lazbuild[@]}" -B --verbose "--bm=$mode" "$lpi" \
      >"$log.lazbuild" 2>&1
    # The project's own compile: the command line whose last word is the main source.
    cmdline=$(grep -F '[TCompiler.Compile] CmdLine=' "$log.lazbuild" |
      grep -F " $(basename "$main")\"" | tail -n1)
    if [[ -z $cmdline ]]; then
      rows+=("$name|$mode|lazbuild fails|-|-|-|-")
      continue
    fi
    tr ' ' '\n' <<<"${cmdline%\"}" | sed -n 's/^-d//p' | sort -u >"$log.lazbuild-defines"
    "$TICKMETER" info "$lpi" --build-mode "$mode" "${lazarus[@]}" >"$log.info"
    sed -n 's/^Defined compiler symbols:\t//p' "$log.info" | tr ' ' '\n' |
      grep -v -x -E 'PROFILE|FPC|VER[0-9_]+|CPU[A-Z0-9_]+|LINUX|UNIX|' |
      sort -u >"$log.tickmeter-defines"
    if cmp -s "$log.lazbuild-defines" "$log.tickmeter-defines"; then same=yes; else same=NO; fi
    defines=$(tr '\n' ' ' <"$log.lazbuild-defines")
    # The executable: lazbuild's -o, tickmeter's results file without ".txt".
    exe=$(tr ' ' '\n' <<<"$cmdline" | sed -n 's/^-o//p' | tail -n1)
    [[ $exe = /* ]] || exe=$(dirname "$lpi")/$exe
    if [[ $(sed -n 's/^Results:\t\(.*\)\.txt$/\1/p' "$log.info") == "$exe" ]]; then
      target=yes
    else
      target=NO
    fi
    # Units compiled after the project's command line: those of the project.
    # A relative name is relative to the project directory.
    dir=$(dirname "$lpi")
    sed -n '/\[TCompiler.Compile\] CmdLine=.* '"$(basename "$main")"'"$/,$p' "$log.lazbuild" |
      sed -n 's/^(3104) Compiling //p' | sort -u >"$log.units"
    searchpath=$(sed -n 's/^DPR-dir.+units search path:\t//p' "$log.info")
    units=0 outside=0
    while read -r unit; do
      [[ $unit = /* ]] || unit=$dir/$unit
      unitdir=$(cd "$(dirname "$unit")" && pwd)
      units=$((units + 1))
      if [[ ":$searchpath:" != *":$unitdir:"* ]]; then
        outside=$((outside + 1))
        echo "outside: $unit" >>"$log.outside"
      fi
    done <"$log.units"
    rows+=("$name|$mode|${defines:-(none)}|$same|$target|$units|$outside")
  done
done

{
  echo "project|mode|defines|same defines|same target|units|outside"
  printf '%s\n' "${rows[@]}"
} | column -t -s '|'
echo "Logs: $work/logs"
