#!/usr/bin/env bash
# The accuracy suite of the measurement runtime, natively on this machine
# with the host's Free Pascal (portable statements).
#
# Programs: the kernels of bench/accuracy (instrumented by hand) and two
# real programs from the Free Pascal sources, the zlib port (paszlib) and
# the JSON units (fcl-json), driven by bench/accuracy/zlib and json, which
# "tickmeter profile" instruments. Every program times its own kernels or
# phases (monotonic clock less the thread's run-queue waits, like the
# runtime) and prints "kernel;<method>;<ns>;<calls>".
#
# Each round runs the plain build and then the profiled build; per section
# it compares the plain build's own time with Tickmeter's time including
# callees (the method's "with callees" sum over the run header's MHz), and
# prints the medians over the rounds: own ms, Tickmeter ms, error %, the
# profiled build's slowdown of the section and its cost per instrumented
# call in cycles (where the program counts its calls). It checks that no
# method's time exceeds the run's wall time and, when the run wrote a call
# graph, that no node's children exceed it. It notes when a section's plain
# time differed by more than 15 % between rounds: the machine's speed
# changed during the run, and another run may tell a different story.
# Last, it prints the probe cost per call that the runtime calibrated in
# each round of the kernels: a section whose cost per call lies above it
# comes out high by the difference times its calls, one below it low.
#
# Both builds run on one processor (--cpu, 0 by default; "any" lets the
# system choose). On a virtual machine the processors can differ in speed,
# and each one's speed changes over minutes with what other guests do:
# a plain run on one and a profiled run on the other compare the two
# processors, not the measurement.
#
# --bare-probe builds the profiled programs with a copy of the runtime whose
# entry and exit routines return at once: the inserted statements and their
# try blocks stay, nothing is measured. Its slowdown and cycles per call are
# what the inserted code costs the program apart from the probe (Free Pascal
# keeps no variable of a routine with a try block in a register); its "tm"
# and "error" columns say nothing.
#
# Usage: accuracy.sh [--rounds N] [--cpu N|any] [--runtime DIR] [--tickmeter PATH] [--keep DIR]
#                    [--bare-probe]
#        accuracy.sh --rows DIR/rows [--rounds N]   (the table of a kept run again)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
rounds=5
runtime="$root/runtime"
tickmeter="${TICKMETER:-$root/build/dev/cli/tickmeter}"
keep=""
rows=""
cpu=0
bare=0
while [ $# -gt 0 ]; do
  case "$1" in
  --rows) rows="$2"; shift 2 ;;
  --rounds) rounds="$2"; shift 2 ;;
  --cpu) cpu="$2"; shift 2 ;;
  --runtime) runtime="$(cd "$2" && pwd)"; shift 2 ;;
  --tickmeter) tickmeter="$2"; shift 2 ;;
  --keep) keep="$2"; shift 2 ;;
  --bare-probe) bare=1; shift ;;
  *) echo "usage: accuracy.sh [--rounds N] [--cpu N|any] [--runtime DIR] [--tickmeter PATH] [--keep DIR] [--bare-probe]" >&2; exit 2 ;;
  esac
done
fpcsrc="$(ls -d /usr/share/fpcsrc/*/ | sort -V | tail -1)"
if [ -n "$keep" ]; then
  work="$keep"
  rm -rf "$work"
  mkdir -p "$work"
else
  work="$(mktemp -d -t tickmeter_accuracy.XXXXXX)"
  trap 'rm -rf "$work"' EXIT
fi

fail() { echo "accuracy: $*" >&2; exit 1; }

if [ "$bare" = 1 ]; then
  [ "$(uname -m)" = x86_64 ] || fail "--bare-probe needs x86_64"
  cp -r "$runtime" "$work/runtime-bare"
  runtime="$work/runtime-bare"
  perl -0pi -e 's/(procedure Prof(?:In|Out)\(N: LongInt\); assembler; nostackframe;\nasm\n)  rdtsc\n.*?\n(end;)/$1$2/sg' \
    "$runtime/meascore.pas"
  [ "$(grep -c 'rdtsc' "$runtime/meascore.pas")" -lt "$(grep -c 'rdtsc' "$root/runtime/meascore.pas")" ] \
    || fail "--bare-probe: the entry and exit routines of the runtime were not found"
fi

# build DIR PROGRAM [options]: compiles DIR/PROGRAM.dpr into DIR.
build() {
  local dir="$1" prog="$2"
  shift 2
  mkdir -p "$dir/units"
  fpc -O2 -vew "$@" -FU"$dir/units" -FE"$dir" "$dir/$prog.dpr" >"$dir/build.log" 2>&1 \
    || { cat "$dir/build.log"; fail "$prog does not build in $dir"; }
}

# Turns kylix-style inserted lines into the portable ones, for an
# instrumenter that writes kylix lines only.
to_portable() {
  sed -i -E \
    -e 's/\{\$IFDEF PROFILE\}asm DW 310FH; call Meascore\.ProfStop; end; Try; asm mov edx,([0-9]+); (mov eax,self|xor eax,eax); call Meascore\.ProfEnter; mov ecx,eax; DW 310FH; add\[ecx\]\.0,eax; adc\[ecx\]\.4,edx; end; \{\$ENDIF\}/{$IFDEF PROFILE}Meascore.ProfIn(\1); Try; {$ENDIF}/' \
    -e 's/\{\$IFDEF PROFILE\}finally; asm DW 310FH; mov ecx,([0-9]+); call Meascore\.ProfExit; mov ecx,eax; DW 310FH; add\[ecx\]\.0,eax; adc\[ecx\]\.4,edx; end; end; \{\$ENDIF\}/{$IFDEF PROFILE}finally; Meascore.ProfOut(\1); end; {$ENDIF}/' \
    -e 's/^\{\$IFDEF PROFILE\}pushad; DW 310FH; call ProfStop.*$/{$IFDEF PROFILE}{$ENDIF}/' \
    -e 's/^\{\$IFDEF PROFILE\}pushad; DW 310FH; mov ecx.*$/{$IFDEF PROFILE}{$ENDIF}/' "$@"
  local f
  for f in "$@"; do
    case "$f" in *.pas) ;; *) continue ;; esac
    awk '{ print } !d && tolower($0) ~ /^[ \t]*unit[ \t]+[a-z0-9_.]+[ \t]*;/ {
        print "{$IFDEF PROFILE}{$modeswitch exceptions}{$ENDIF}"; d = 1 }' "$f" >"$f.tmp"
    mv "$f.tmp" "$f"
  done
}

# prepare NAME PROGRAM SOURCES...: copies the driver and the listed Free
# Pascal sources (as .pas) into NAME/plain and NAME/prof and instruments
# the second copy.
prepare() {
  local name="$1" prog="$2" src
  shift 2
  mkdir -p "$work/$name/plain"
  cp "$root/bench/accuracy/$name"/* "$root/bench/accuracy/benchclock.pas" "$work/$name/plain/"
  for src in "$@"; do
    cp "$fpcsrc/packages/$src" "$work/$name/plain/$(basename "${src%.*}").pas"
    case "$src" in
    fcl-json/*) cp "$fpcsrc/packages/fcl-json/src/fcl-json.inc" "$work/$name/plain/" 2>/dev/null || true ;;
    paszlib/*) cp "$fpcsrc/packages/paszlib/src/zconf.inc" "$work/$name/plain/" ;;
    esac
  done
  cp -r "$work/$name/plain" "$work/$name/prof"
  [ -x "$tickmeter" ] || fail "no tickmeter at $tickmeter (build the target tickmeter or pass --tickmeter)"
  if "$tickmeter" --help 2>&1 | grep -q -- '--statements'; then
    "$tickmeter" profile "$work/$name/prof/$prog.dpr" --statements portable >"$work/$name/profile.log" 2>&1 \
      || { cat "$work/$name/profile.log"; fail "profiling $name failed"; }
  else
    "$tickmeter" profile "$work/$name/prof/$prog.dpr" >"$work/$name/profile.log" 2>&1 \
      || { cat "$work/$name/profile.log"; fail "profiling $name failed"; }
    to_portable "$work/$name/prof"/*.pas "$work/$name/prof"/*.dpr
  fi
  # Profiling also switches optimisation off in every unit; the suite
  # measures the runtime, so both builds keep the same code.
  sed -i 's/^{\$IFDEF PROFILE} {\$O-} {\$ENDIF }$/{$IFDEF PROFILE}{$ENDIF}/' "$work/$name/prof"/*.pas "$work/$name/prof"/*.dpr
}

if [ -z "$rows" ]; then
programs=()
mkdir -p "$work/kernels/plain"
cp "$root/bench/accuracy"/*.pas "$root/bench/accuracy"/*.dpr "$root/bench/accuracy/proflst.asc" "$work/kernels/plain/"
cp -r "$work/kernels/plain" "$work/kernels/prof"
# The readable report (summary only, in cycles) gives each round's
# calibrated probe cost, which the table's cyc/call column is read against.
printf '[PROFILER]\nAUTOSTART=1\nTHREADS=1\nASCIIEXPORT=1\nSUMMARY=1\nDETAILS=0\nCYCLES=1\n' \
  >"$work/kernels/prof/profile.ini"
programs+=("kernels kernels")
prepare zlib zbench paszlib/src/{adler,trees,zbase,zcompres,zdeflate,zinflate,zuncompr,infblock,infcodes,inffast,inftrees,infutil}.pas
programs+=("zlib zbench")
prepare json jbench fcl-json/src/{fpjson,jsonparser,jsonscanner,jsonreader}.pp
programs+=("json jbench")

for p in "${programs[@]}"; do
  read -r name prog <<<"$p"
  build "$work/$name/plain" "$prog"
  build "$work/$name/prof" "$prog" -dPROFILE -Fu"$runtime"
done

pin=()
if [ "$cpu" != any ]; then
  command -v taskset >/dev/null || fail "taskset is missing (package util-linux), or pass --cpu any"
  pin=(taskset -c "$cpu")
fi
for r in $(seq "$rounds"); do
  for p in "${programs[@]}"; do
    read -r name prog <<<"$p"
    (cd "$work/$name/plain" && "${pin[@]}" "./$prog") >"$work/$name/plain.$r" || fail "$name (plain) failed"
    (cd "$work/$name/prof" && "${pin[@]}" "./$prog") >"$work/$name/prof.$r" || fail "$name (profiled) failed"
  done
done

# One line per section and round: program section round own_ns prof_ns tm_ns calls mhz
for p in "${programs[@]}"; do
  read -r name prog <<<"$p"
  for r in $(seq "$rounds"); do
    awk -F';' -v name="$name" -v r="$r" \
      -v plain="$work/$name/plain.$r" -v prof="$work/$name/prof.$r" \
      -v txt="$work/$name/prof/$prog.txt" -v tx2="$work/$name/prof/$prog.tx2" \
      -v cgr="$work/$name/prof/$prog.cgr" '
      BEGIN {
        while ((getline l < tx2) > 0) { split(l, f, ";"); if (f[1] == r) mhz = f[2] }
        while ((getline l < plain) > 0) { split(l, f, ";"); if (f[1] == "kernel") { own[f[2]] = f[3]; calls[f[2]] = f[4]; order[++n] = f[2] } }
        while ((getline l < prof) > 0) {
          split(l, f, ";")
          if (f[1] == "kernel") pt[f[2]] = f[3]
          if (f[1] == "wall") wall = f[2] * mhz / 1000
        }
        bad = 0
        while ((getline l < txt) > 0) {
          split(l, f, ";")
          if (f[1] != r) continue
          if (!(f[4] in tm)) tm[f[4]] = f[10] * 1000 / mhz
          if (f[10] + 0 > wall) { print "over wall time: " l > "/dev/stderr"; bad++ }
        }
        # call graph: a node total at least the sum of its children
        inrun = 0
        while ((getline l < cgr) > 0) {
          split(l, f, ";")
          if (f[1] == "RUN") inrun = (f[2] == r)
          else if (inrun && f[1] == "N") { tot[f[2]] = f[8]; kid[f[3]] += f[8]; par[f[2]] = f[3] }
        }
        for (id in kid) if (id != 0 && kid[id] > tot[id]) { print "children above parent: node " id > "/dev/stderr"; bad++ }
        for (i = 1; i <= n; i++) {
          k = order[i]
          printf "%s %s %d %d %d %d %d %s\n", name, k, r, own[k], pt[k], (k in tm) ? tm[k] : -1, calls[k], mhz
        }
        if (bad) print "CHECK-FAILED " name " " r
      }' 
  done
done >"$work/rows"
rows="$work/rows"
fi

checks=0
if grep -q CHECK-FAILED "$rows"; then
  checks=1
fi

# Medians over rounds per section, then the table.
if [ "$bare" = 1 ]; then
  echo "bare probe: the inserted statements without the probe; tm and error say nothing"
fi
sort -k1,1 -k2,2 -k3,3n "$rows" | awk -v rounds="$rounds" -v bare="$bare" '
  function median(a, n,   i, j, t) {
    for (i = 2; i <= n; i++) { t = a[i]; j = i - 1; while (j > 0 && a[j] > t) { a[j + 1] = a[j]; j-- } a[j + 1] = t }
    return (n % 2) ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  function flush(   e, o, t, s, c) {
    if (key == "") return
    o = median(own, m) / 1e6; t = median(tmv, m) / 1e6; e = median(err, m); s = median(slow, m)
    c = (calls > 1) ? sprintf("%8.0f", median(cyc, m)) : "       -"
    limit = (sec in note) ? note[sec] : ""
    printf "%-8s %-16s %9.1f %9.1f %+8.1f %8.2f %s  %s\n", prog, sec, o, t, e, s, c, limit
    if (o >= 10) {
      errs[++ne] = (e < 0 ? -e : e); errsec[ne] = sec
      if (limit == "") { kept[++nk] = (e < 0 ? -e : e); keptsec[nk] = sec }
      # median() sorted own[]: its ends are the fastest and slowest round
      if (own[1] > 0 && (own[m] / own[1] - 1) * 100 > spread) {
        spread = (own[m] / own[1] - 1) * 100; spreadsec = sec
      }
    }
  }
  BEGIN {
    # Sections that show a known limit of the measurement rather than its
    # accuracy: routines shorter than the probe, and a thread that waits
    # for measured threads (it waits for their probes too).
    note["ShortestKernel"] = "(1)"; note["FibKernel"] = "(1)"; note["WalkPhase"] = "(1)"
    note["ThreadKernel"] = "(2)"
    printf "%-8s %-16s %9s %9s %8s %8s %8s\n", "program", "section", "own ms", "tm ms", "error %", "slowdown", "cyc/call"
  }
  $1 == "CHECK-FAILED" { next }
  {
    k = $1 " " $2
    if (k != key) { flush(); key = k; prog = $1; sec = $2; m = 0 }
    m++
    own[m] = $4; tmv[m] = $6; calls = $7
    err[m] = ($6 - $4) * 100 / $4
    slow[m] = $5 / $4
    cyc[m] = (calls > 0) ? ($5 - $4) * $8 / 1000 / calls : 0
  }
  END {
    flush()
    if (bare) exit
    for (i = 1; i <= ne; i++) a[i] = errs[i]
    worst = 0; for (i = 1; i <= ne; i++) if (errs[i] > worst) { worst = errs[i]; ws = errsec[i] }
    printf "\nsections of 10 ms or more: %d; median |error| %.1f %%, worst |error| %.1f %% (%s) (medians of %d rounds)\n", ne, median(a, ne), worst, ws, rounds
    for (i = 1; i <= nk; i++) b[i] = kept[i]
    worst = 0; for (i = 1; i <= nk; i++) if (kept[i] > worst) { worst = kept[i]; ws = keptsec[i] }
    printf "without (1) and (2): %d; median |error| %.1f %%, worst |error| %.1f %% (%s)\n", nk, median(b, nk), worst, ws
    print "(1) routines shorter than the probe: FibKernel (Fib), ShortestKernel, WalkPhase (the JSON getters)"
    print "(2) a thread that waits for measured threads waits for their probes too"
    if (spread > 15)
      printf "note: the plain build'"'"'s own time of %s differed by %.0f %% between rounds: the machine'"'"'s speed changed during the run, compare with another run\n", spreadsec, spread
  }'
# Every cycle per call that the probe really costs in a section beyond the
# calibrated cost shows as (difference x calls) of error there, and the
# other way round.
report="$(dirname "$rows")/kernels/prof/kernels.rpt"
if [ "$bare" = 0 ] && [ -f "$report" ]; then
  echo "calibrated probe cost taken out per call, kernels, round by round:" \
    "$(sed -n 's/^  Probe per call: \([0-9]*\) cycles.*/\1/p' "$report" | tr '\n' ' ')cycles"
fi
if [ "$checks" = 1 ]; then
  echo "FAILED: times above the run's wall time or children above their parent in: $(grep CHECK-FAILED "$rows" | cut -d' ' -f2- | tr '\n' ',')"
  exit 1
fi
