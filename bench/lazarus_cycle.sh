#!/usr/bin/env bash
# The whole Lazarus cycle on real projects from the Lazarus sources: for each
# project, build it as it is with lazbuild and run it; then profile it from
# its .lpi, build it with lazbuild through scripts/fpc-profile, run it again,
# show the measured run with `tickmeter view` and clean it. Prints one table:
#
#   project  units  methods  build  same output  view  clean
#
# units: files the profile run rewrote; methods: lines of proflst.asc;
# build: the profiled lazbuild build; same output: the profiled program's
# output (and the files it writes) byte for byte the plain build's; view: the
# run loads and has measured time; clean: every source file of the Lazarus
# tree is back byte for byte and no backup is left.
#
# Needs Debian's lazarus-src, lcl-utils, lcl-units and lcl-gtk2 (the links to
# the Lazarus packages and the compiled LCL), xvfb and fonts-liberation (the
# chart demo draws its text with it).
#
# Everything happens in a copy of the Lazarus tree with its own Lazarus
# configuration, so neither the installation nor the user's ~/.lazarus
# changes. LCL programs run under xvfb-run and end by themselves.
#
#   bench/lazarus_cycle.sh [WORKDIR]      (default: build/lazarus-cycle)
#
# TICKMETER and LAZARUS_SRC as in bench/lazarus_tree.sh;
# PROJECTS a blank-separated subset of the project names below.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
work=${1:-$root/build/lazarus-cycle}
script=lazarus_cycle
tools=(lazbuild fpc xvfb-run)
source bench/lazarus_tree.sh
# fpc-profile keeps the runtime's compiled units here.
export TICKMETER_UNITS=$work/units
# codetools reads where Free Pascal's and Lazarus's sources are from these.
export FPCDIR=${FPCDIR:-/usr/share/fpcsrc/$(fpc -iV)} LAZARUSDIR=$laz PP=$(command -v fpc)

# Checksums of every source file of the tree, and the backups a run leaves.
sources() {
  (cd "$laz" && find . -type f \( -iname '*.pas' -o -iname '*.pp' -o -iname '*.p' \
    -o -iname '*.inc' -o -iname '*.lpr' -o -iname '*.lpi' -o -iname '*.lpk' \
    -o -iname '*.paY' -o -iname '*.ppY' -o -iname '*.inY' -o -iname '*.lpY' \) \
    -print0 | sort -z | xargs -0 sha256sum)
}

# run_program NAME EXE RESULT: runs EXE in a fresh directory set up for NAME
# (the same path for every run, as programs may write where they ran) and
# keeps that directory as RESULT, its standard output and error as RESULT.out.
run_program() {
  local name=$1 exe=$2 result=$3 dir=$work/run/$name
  rm -rf "$dir" "$result" "$result.out"
  mkdir -p "$dir"
  case $name in
  finddeclaration) cp -r "$lazsrc/components/codetools/examples/scanexamples" "$dir/" ;;
  jcf) cp "$lazsrc/lcl/grids.pas" "$dir/" ;;
  esac
  (
    cd "$dir" || exit 1
    case $name in
    jcf) timeout 300 xvfb-run -a "$exe" "-config=$lazsrc/components/jcf2/JCFSettings.cfg" \
      -out -y -F grids.pas ;;
    noguidemo) timeout 300 xvfb-run -a "$exe" ;;
    *) timeout 300 "$exe" ;;
    esac
  ) >"$result.out" 2>&1
  mv "$dir" "$result"
}

# same_but_split BEFORE AFTER: the differing files of two checksum lists are
# the same text but for line breaks and blanks (lines that instrumenting
# split and cleaning left split).
same_but_split() {
  local file
  while read -r file; do
    cmp -s <(tr -d ' \t\r\n' <"$lazsrc/$file") <(tr -d ' \t\r\n' <"$laz/$file") || return 1
  done < <(diff "$1" "$2" | sed -n 's/^> [0-9a-f]*  \.\///p')
}

# Project table: name, .lpi below the Lazarus tree, tickmeter options.
projects=(
  "parallelloop1|components/multithreadprocs/examples/parallelloop1.lpi|--with-packages MultiThreadProcsLaz"
  "finddeclaration|components/codetools/examples/finddeclaration.lpi|--with-packages CodeTools"
  "noguidemo|components/tachart/demo/nogui/noguidemo.lpi|--with-packages TAChartLazarusPkg"
  "jcf|components/jcf2/CommandLine/Lazarus/jcf.lpi|"
)

rows=()
for entry in "${projects[@]}"; do
  IFS='|' read -r name lpi options <<<"$entry"
  if [[ -n ${PROJECTS:-} && " $PROJECTS " != *" $name "* ]]; then
    continue
  fi
  log=$work/logs/$name
  lpi=$laz/$lpi
  read -ra opts <<<"$options"
  units=- methods=- build=FAIL same=- view=- clean=-
  echo "== $name" >&2

  # The plain build and its output.
  if ! "${lazbuild[@]}" "$lpi" >"$log.plain-build" 2>&1; then
    rows+=("$name|-|-|plain build fails|-|-|-")
    continue
  fi
  exe=$("$TICKMETER" info "$lpi" "${lazarus[@]}" "${opts[@]}" | sed -n 's/^Results:\t\(.*\)\.txt$/\1/p')
  cp "$exe" "$work/$name.plain"
  run_program "$name" "$work/$name.plain" "$work/run-$name-plain"
  sources >"$log.before"

  "$TICKMETER" profile "$lpi" "${lazarus[@]}" "${opts[@]}" >"$log.profile" 2>&1
  units=$(grep -c '^Processing ' "$log.profile")
  methods=$(grep -c '' "$(dirname "$exe")/proflst.asc" 2>/dev/null || echo 0)
  # The code formatter's command-line project finds the compiled units of its
  # last build before its units' sources and cannot build again once one of
  # their interfaces changed, edited by hand as much as instrumented (its IDE
  # package's units were compiled against the old ones): its unit output
  # directory is emptied first, as its users must do too.
  [[ $name == jcf ]] && rm -f "$laz/components/jcf2/Output/Lazarus/"*.{ppu,o}
  if "${lazbuild[@]}" --compiler="$root/scripts/fpc-profile" "$lpi" >"$log.build" 2>&1; then
    build=ok
    rm -f "${exe}".{txt,tx2,nev,cgr}
    run_program "$name" "$exe" "$work/run-$name-profiled"
    if diff -r "$work/run-$name-plain" "$work/run-$name-profiled" >"$log.diff" 2>&1 &&
       cmp -s "$work/run-$name-plain.out" "$work/run-$name-profiled.out"; then
      same=yes
    else
      same=NO
      diff "$work/run-$name-plain.out" "$work/run-$name-profiled.out" >>"$log.diff" 2>&1
    fi
    # The runtime writes its results beside the executable.
    if "$TICKMETER" view "$exe.txt" >"$log.view" 2>&1 && grep -q 'Total RT: ' "$log.view" &&
       ! grep -q 'Total RT: 0.000 ' "$log.view"; then
      view=ok
    else
      view=FAIL
    fi
  fi

  "$TICKMETER" clean "$lpi" "${lazarus[@]}" "${opts[@]}" --delete-results --delete-settings \
    >"$log.clean" 2>&1
  sources >"$log.after"
  if cmp -s "$log.before" "$log.after"; then
    clean=ok
  elif same_but_split "$log.before" "$log.after"; then
    clean="split lines"
    diff "$log.before" "$log.after" >"$log.clean-diff"
  else
    clean=FAIL
    diff "$log.before" "$log.after" >"$log.clean-diff"
  fi
  rows+=("$name|$units|$methods|$build|$same|$view|$clean")
done

{
  echo "project|units|methods|build|same output|view|clean"
  printf '%s\n' "${rows[@]}"
} | column -t -s '|'
echo "Logs: $work/logs"
