#!/usr/bin/env bash
# End-to-end tests of the measurement runtime: hand-instrumented programs
# from tests/data/runtime are built with PROFILE, run, and their result
# files checked. The kylix-style fixtures are built with the 32-bit
# compiler; "graph" (portable statements, call graph, post-mortem) with the
# host's Free Pascal, natively.
#
# Usage: runtime_test.sh CASE WORKDIR
#   CASE: compiler | measaux | calls | modes | threads | ending | postmortem | lcl
#         | examples | graph
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
data="$root/tests/data/runtime"
case_name="$1"
work="$2/$case_name"

# shellcheck source=../common/checks.sh
source "$root/tests/common/checks.sh"

# fresh_copy FIXTURE: the fixture's files in a clean work directory.
fresh_copy() {
  dir="$work/$1"
  rm -rf "$dir"
  mkdir -p "$dir/units"
  cp "$data/$1"/* "$dir/"
}

# build PROGRAM [options]: compiles $dir/PROGRAM.dpr with PROFILE into $dir.
build() {
  local prog="$1"
  shift
  if ! "$ppc" -n -Mdelphi -Rintel -dPROFILE "$@" -Fu"$units/*" -Fu"$root/runtime" \
    -FU"$dir/units" -FE"$dir" "$dir/$prog.dpr" >"$dir/build.log" 2>&1; then
    cat "$dir/build.log"
    fail "$prog does not build"
    finish
    exit 1
  fi
}

# field RUN METHOD N: field N of the record of METHOD in run RUN ("" if none).
field() {
  awk -F';' -v r="$1" -v m="$2" -v n="$3" '$1 == r && $4 == m { print $n; exit }' "$txt"
}

# methods RUN: the method names recorded for run RUN, sorted, one line.
methods() {
  awk -F';' -v r="$1" '$1 == r { print $4 }' "$txt" | sort | tr '\n' ' ' | sed 's/ $//'
}

# expect_calls RUN < table of "method calls" lines
expect_calls() {
  local run="$1" name calls got
  while read -r name calls; do
    [ -n "$name" ] || continue
    got="$(field "$run" "$name" 6)"
    check "run $run: $name called $calls times, recorded ${got:-never}" [ "$got" = "$calls" ]
  done
}

# Holds for every record: the reader's minimum shape, own <= with callees
# per call and in sum, and no sum with callees above the run's total.
invariants() {
  local run="$1" bad
  bad="$(awk -F';' -v r="$1" '
    $1 == r { n++; line[n] = $0; own[n] = $8; total += $8 }
    END {
      for (i = 1; i <= n; i++) {
        k = split(line[i], f, ";")
        if (k < 11 || length(line[i]) < 25) print "shape: " line[i]
        if (f[7] + 0 > f[9] + 0 || f[8] + 0 > f[10] + 0) print "own above total: " line[i]
        if (f[10] + 0 > total) print "above run total " total ": " line[i]
        for (j = 6; j <= 10; j++) if (f[j] !~ /^[0-9]+$/) print "number: " line[i]
      }
      if (n == 0) print "no records"
    }' "$txt")"
  check "run $run invariants: $bad" [ -z "$bad" ]
}

# header_line RUN: the run header line of run RUN.
header_line() {
  awk -F';' -v r="$1" '$1 == r' "$stem.tx2"
}

check_header() {
  local run="$1" line mhz comment
  line="$(header_line "$run")"
  mhz="$(cut -d';' -f2 <<<"$line")"
  comment="$(cut -d';' -f3- <<<"$line")"
  check "run $run header line present: '$line'" [ -n "$line" ]
  check "run $run MHz positive: '$mhz'" [ "${mhz:-0}" -gt 0 ]
  check "run $run comment not empty" [ -n "$comment" ]
}

case "$case_name" in
compiler)
  compiler
  check "ppc386 runs" "$ppc" -iV
  ;;

calls)
  compiler
  fresh_copy calls
  build calls
  stem="$dir/calls"
  txt="$stem.txt"
  for run in 1 2; do
    (cd "$dir" && "$run386" ./calls >"run$run.out")
  done
  check "program output unchanged" grep -qx 'sum=87 ticks=6 total=500500' "$dir/run1.out"
  for run in 1 2; do
    expect_calls "$run" <<'EOF'
Tick 6
Run(Inner) 3
Run 1
Spin 3
Fib 177
AsmAdd 5
Raiser 3
EarlyExit 4
Blocky 2
Blocky(Loop1) 2
INITIALIZATION 1
FINALIZATION 1
AsmEarly 2
UsesAsmEarly 1
EOF
    invariants "$run"
    check_header "$run"
  done
  check "class and plain routine names" grep -q '^1;Worker;TCounter;Run(Inner);' "$txt"
  check "plain routine has class ---" grep -q '^1;Worker;---;Spin;' "$txt"
  check "uncalled method not recorded" [ -z "$(field 1 Never 6)" ]
  check "never-called file lists exactly Never" [ "$(cat "$stem.nev")" = 'Worker;---;Never' ]
  check "runs numbered 1 and 2" [ "$(cut -d';' -f1 "$stem.tx2" | tr '\n' ' ')" = '1 2 ' ]
  # A recursive method counts its outermost activation only: Fib calls
  # nothing else, so its time with callees equals its own time.
  check "recursion counted once" [ "$(field 1 Fib 8)" = "$(field 1 Fib 10)" ]
  # Time with callees adds up along the call tree.
  check "Run = own + Inner" [ "$(field 1 Run 10)" -eq $(($(field 1 Run 8) + $(field 1 'Run(Inner)' 10))) ]
  check "Inner = own + Tick" [ "$(field 1 'Run(Inner)' 10)" -eq $(($(field 1 'Run(Inner)' 8) + $(field 1 Tick 10))) ]
  check "Blocky = own + Loop1" [ "$(field 1 Blocky 10)" -eq $(($(field 1 Blocky 8) + $(field 1 'Blocky(Loop1)' 10))) ]
  check "UsesAsmEarly = own + AsmEarly" \
    [ "$(field 1 UsesAsmEarly 10)" -eq $(($(field 1 UsesAsmEarly 8) + $(field 1 AsmEarly 10))) ]
  # Spin runs at least 2,000,000 cycles per call: compensation must not eat
  # into the method's own time (profile.ini has RUNQUEUE=0: the spin's
  # waits for a CPU count here).
  check "Spin own time per call >= 99% of its cycles ($(field 1 Spin 7))" \
    [ "$(field 1 Spin 7)" -ge 1980000 ]
  check "ASCII report has summary and details" grep -q '^Details' "$stem.rpt"
  check "ASCII report names the costliest method" grep -q '1\. .* %  Worker-Spin$' "$stem.rpt"
  check "no line of the result file is empty" [ "$(grep -c '^$' "$txt")" -eq 0 ]
  # The viewer core reads both runs and the never-called file.
  if [ -n "${TICKMETER:-}" ]; then
    for run in 1 2; do
      if (cd "$dir" && "$TICKMETER" view calls.txt --run "$run" --cycles >"view$run.out" 2>&1); then
        ok
      else
        fail "tickmeter view of run $run: $(cat "$dir/view$run.out")"
      fi
      check "viewer shows run $run's Spin" grep -q "^$run	Worker	---	Spin	" "$dir/view$run.out"
      check "viewer finds no file error" [ "$(grep -c 'Error' "$dir/view$run.out")" -eq 0 ]
    done
    (cd "$dir" && "$TICKMETER" view calls.txt --page never >view-never.out 2>&1) || true
    check "viewer lists the never-called method" grep -q '^Worker	---	Never$' "$dir/view-never.out"
  fi
  ;;

modes)
  compiler
  fresh_copy modes
  build modes
  stem="$dir/modes"
  txt="$stem.txt"
  run=0
  # AUTOSTART, then the steps measured: 1 from the start, 2 from the
  # activating method (+ in proflst.asc), 0 only after ProfActivate; every
  # mode stops at ProfDeactivate.
  while read -r autostart expected; do
    printf '[PROFILER]\nAUTOSTART=%s\nTHREADS=0\nASCIIEXPORT=1\nSUMMARY=0\nCYCLES=1\n' \
      "$autostart" >"$dir/profile.ini"
    (cd "$dir" && "$run386" ./modes >/dev/null)
    run=$((run + 1))
    check "AUTOSTART=$autostart measures '$expected', got '$(methods $run)'" \
      [ "$(methods $run)" = "$expected" ]
  done <<'EOF'
1 After Before Between Trigger
2 After Between Trigger
0 Between
EOF
  check "a report in cycles per run, details only" \
    [ "$(grep -c '^Details (times in cycles)$' "$stem.rpt"),$(grep -c '^Summary' "$stem.rpt")" = '3,0' ]
  check "report of run 3 lists Between alone" \
    [ "$(sed -n '/^Run 3 /,/^$/p' "$stem.rpt" | grep -c '  Steps-')" -eq 1 ]
  check "never-called file after AUTOSTART=0" \
    [ "$(sort "$stem.nev" | tr '\n' ' ')" = 'Steps;---;After Steps;---;Before Steps;---;Late Steps;---;Trigger ' ]
  # Without profile.ini the run starts measuring at once; without
  # proflst.asc the methods are named by number, and standard error says so.
  rm "$dir/profile.ini" "$dir/proflst.asc"
  (cd "$dir" && "$run386" ./modes >/dev/null 2>"$dir/nolist.err")
  check "missing method list named on standard error: $(cat "$dir/nolist.err")" \
    grep -qx 'Tickmeter: cannot read .*/proflst.asc: No such file or directory; methods are named by their numbers' \
    "$dir/nolist.err"
  check "defaults without profile.ini and proflst.asc, got '$(methods 4)'" \
    [ "$(methods 4)" = 'Method0 Method1 Method2 Method3' ]
  check "unlisted methods under unit UNKNOWN" grep -q '^4;UNKNOWN;---;Method0;' "$txt"
  invariants 4
  check "run header keeps counting" [ "$(cut -d';' -f1 "$stem.tx2" | tr '\n' ' ')" = '1 2 3 4 ' ]
  ;;

threads)
  compiler
  fresh_copy threads
  build threads
  stem="$dir/threads"
  txt="$stem.txt"
  run=0
  # THREADS MAINTHREADONLY, then calls of Work and Batch: 3 workers and the
  # main thread each run one batch of 200. Without THREADS only the main
  # thread is measured, which keeps the single call stack consistent.
  while read -r threads mainonly work batch; do
    printf '[PROFILER]\nAUTOSTART=1\nTHREADS=%s\nMAINTHREADONLY=%s\n' "$threads" "$mainonly" >"$dir/profile.ini"
    (cd "$dir" && "$run386" ./threads >"$dir/out$run")
    run=$((run + 1))
    check "program result with THREADS=$threads" grep -qx 'sum=40000' "$dir/out$((run - 1))"
    expect_calls "$run" <<EOF
Work $work
Batch $batch
EOF
    invariants "$run"
  done <<'EOF'
1 0 800 4
1 1 200 1
0 0 200 1
EOF
  check "worker threads' Execute recorded with THREADS=1" [ "$(field 1 Execute 6)" = 3 ]
  # Each thread has its own call stack: time with callees still adds up
  # exactly when four threads run Batch and Work at once.
  check "Batch = own + Work across threads" \
    [ "$(field 1 Batch 10)" -eq $(($(field 1 Batch 8) + $(field 1 Work 10))) ]
  check "Execute = own + three of the four batches at most" \
    [ "$(field 1 Execute 10)" -le $(($(field 1 Execute 8) + $(field 1 Batch 10))) ]
  ;;

ending)
  compiler
  fresh_copy ending
  build ending
  stem="$dir/ending"
  txt="$stem.txt"
  # halt inside Inner: the open methods are closed at the end, the run is
  # written and the exit code kept.
  set +e
  (cd "$dir" && "$run386" ./ending halt >/dev/null 2>&1)
  code=$?
  (cd "$dir" && "$run386" ./ending raise >/dev/null 2>&1)
  code2=$?
  set -e
  check "halt code kept ($code)" [ "$code" -eq 3 ]
  check "unhandled exception still fails the program ($code2)" [ "$code2" -ne 0 ]
  for run in 1 2; do
    expect_calls "$run" <<'EOF'
Outer 1
Inner 1
EOF
    invariants "$run"
    check_header "$run"
  done
  check "Outer includes Inner after halt" [ "$(field 1 Outer 10)" -ge "$(field 1 Inner 10)" ]
  ;;

postmortem)
  # events: kind and method (or exception class) of each trace line
  events() {
    grep -E '^ +[0-9]+  ' "$stem.pmr" | awk '{print $2, $NF}' | tr '\n' ' '
  }
  compiler
  fresh_copy postmortem
  build postmortem
  stem="$dir/postmortem"
  (cd "$dir" && "$run386" ./postmortem >"$dir/out1" 2>&1)
  check "handled exception still reaches the program's handler" grep -qx 'caught bad number' "$dir/out1"
  check "program goes on after it" grep -qx 'finished' "$dir/out1"
  check "trace written" [ -f "$stem.pmr" ]
  check "trace of the handled exception: '$(events)'" [ "$(events)" = \
    'enter Review-Top enter Review-Middle enter Review-Fails exception EConvertError exit Review-Fails exception EConvertError exit Review-Middle exit Review-Top ' ]
  check "no timing results in post-mortem mode" [ ! -e "$stem.txt" ]
  set +e
  (cd "$dir" && "$run386" ./postmortem crash >"$dir/out2" 2>&1)
  code=$?
  set -e
  check "unhandled exception ends the program ($code)" [ "$code" -ne 0 ]
  check "trace names the unhandled exception" grep -q '^Unhandled exception EConvertError: bad number' "$stem.pmr"
  check "exception followed out of every method: '$(events)'" [ "$(events)" = \
    'enter Review-Top enter Review-Middle enter Review-Fails exception EConvertError exit Review-Fails exception EConvertError exit Review-Middle exception EConvertError exit Review-Top ' ]
  # 6002 events: the trace keeps the last 4096, numbered on.
  (cd "$dir" && "$run386" ./postmortem many >/dev/null 2>&1)
  check "ring buffer keeps the last 4096 events" [ "$(grep -cE '^ +[0-9]+  ' "$stem.pmr")" -eq 4096 ]
  check "oldest kept event is number 1907" grep -qE '^ +1907  exit +thread [0-9]+  Review-Tiny$' "$stem.pmr"
  check "newest event is the exit of Top" \
    [ "$(grep -E '^ +[0-9]+  ' "$stem.pmr" | tail -1 | awk '{print $1, $2, $NF}')" = '6002 exit Review-Top' ]
  # halt skips the exit statements: the trace shows what was still running.
  set +e
  (cd "$dir" && "$run386" ./postmortem halt >"$dir/out3" 2>&1)
  code=$?
  set -e
  check "halt code kept ($code)" [ "$code" -eq 4 ]
  check "methods still running at halt, outermost first" \
    [ "$(sed -n '/^Still running/,$p' "$stem.pmr" | awk 'NR > 1 {print $1}' | tr '\n' ' ')" = \
    'Review-Top Review-Middle Review-Fails ' ]
  ;;

lcl)
  # The Application wrappers, built against a stand-in Forms unit whose
  # event loop waits 20,000,000 cycles per call: the waiting must not show
  # in the calling method, a measured handler run inside it must. The
  # bounds are half the waiting, so that a thread switch cannot reach them.
  # The handler and the pump spin on the clock for their work, so time spent
  # waiting for a CPU on a busy machine is part of it: profile.ini has
  # RUNQUEUE=0, or that wait would be taken out and the lower bounds missed.
  compiler
  fresh_copy lcl
  build lcl -dLCL
  stem="$dir/lcl"
  txt="$stem.txt"
  (cd "$dir" && "$run386" ./lcl >"$dir/out")
  check "AMessageBox passes the result through" grep -qx 'answer=42' "$dir/out"
  expect_calls 1 <<'EOF'
Pump 1
PumpWithHandler 1
Handler 3
Ask 1
EOF
  invariants 1
  check "waiting left out of Pump ($(field 1 Pump 8) of 100,000,000 waited)" \
    [ "$(field 1 Pump 8)" -lt 50000000 ]
  check "waiting left out of Ask ($(field 1 Ask 8) of 20,000,000)" [ "$(field 1 Ask 8)" -lt 10000000 ]
  check "handler's own time kept ($(field 1 Handler 8))" [ "$(field 1 Handler 8)" -ge 891000 ]
  check "waiting left out of PumpWithHandler ($(field 1 PumpWithHandler 8) of 120,000,000 waited)" \
    [ "$(field 1 PumpWithHandler 8)" -lt 60000000 ]
  check "PumpWithHandler keeps its own work ($(field 1 PumpWithHandler 8) of 200,000)" \
    [ "$(field 1 PumpWithHandler 8)" -ge 198000 ]
  check "handler counts as PumpWithHandler's callee" \
    [ "$(field 1 PumpWithHandler 10)" -eq $(($(field 1 PumpWithHandler 8) + $(field 1 Handler 10))) ]
  ;;

measaux)
  # Table tests of the file handling, in Pascal.
  compiler
  dir="$work/measaux"
  rm -rf "$dir"
  mkdir -p "$dir/units"
  cp "$here/measaux_test.dpr" "$dir/"
  build measaux_test
  if (cd "$dir" && "$run386" ./measaux_test); then ok; else fail "measaux_test"; fi
  ;;

examples)
  # The examples are ordinary programs: the host's x86_64 compiler builds
  # them without PROFILE, and so does the 32-bit one.
  compiler
  for ex in PROFILE-ME DONT-PROFILE; do
    dir="$work/$ex"
    rm -rf "$dir"
    mkdir -p "$dir/units"
    cp "$root/examples/$ex"/* "$dir/"
    prog="$(basename "$dir"/*.dpr .dpr)"
    if fpc -Mdelphi -FU"$dir/units" -FE"$dir" "$dir/$prog.dpr" >"$dir/build.log" 2>&1; then
      ok
      check "$ex runs" "$dir/$prog" --quick
    else
      cat "$dir/build.log"
      fail "$ex does not build with fpc -Mdelphi"
    fi
    rm -rf "$dir/units" && mkdir -p "$dir/units"
    if "$ppc" -n -Mdelphi -Rintel -Fu"$units/*" -FU"$dir/units" -o"$dir/${prog}32" \
      "$dir/$prog.dpr" >"$dir/build32.log" 2>&1; then
      ok
    else
      cat "$dir/build32.log"
      fail "$ex does not build with ppc386"
    fi
  done
  ;;

graph)
  # Portable statements on the host (x86_64): the call graph of a known
  # call tree on two threads, its sums against the flat results, switching
  # it off, the node limit, and the portable post-mortem statements.
  fresh_copy graph
  for prog in graph pomo many stop; do
    if ! fpc -Mdelphi -vew -dPROFILE -Fu"$root/runtime" -FU"$dir/units" -FE"$dir" \
      "$dir/$prog.dpr" >"$dir/build.log" 2>&1; then
      cat "$dir/build.log"
      fail "$prog does not build natively"
      finish
      exit 1
    fi
  done
  mkdir -p "$dir/plain"
  fpc -Mdelphi -FU"$dir/plain" -FE"$dir/plain" "$dir/graph.dpr" >"$dir/plain/build.log" 2>&1 \
    || { cat "$dir/plain/build.log"; fail "graph does not build without PROFILE"; }
  stem="$dir/graph"
  txt="$stem.txt"
  cgr="$stem.cgr"
  printf '[PROFILER]\nTHREADS=1\n' >"$dir/profile.ini"
  for run in 1 2; do
    (cd "$dir" && ./graph >"out$run")
  done
  check "output as without PROFILE" [ "$(cat "$dir/out1")" = "$("$dir/plain/graph")" ]
  expected='0:Top 1
0:Top/TNode.A 2
0:Top/TNode.A/TNode.Leaf 2
0:Top/TNode.A/TNode.A(Twice) 2
0:Top/TNode.A/TNode.A(Twice)/TNode.Leaf 4
0:Top/B 1
0:Top/B/TNode.Leaf 1
0:Top/Fib 1
0:Top/Fib/Fib 2
0:Top/Fib/Fib/Fib 4
0:Top/Fib/Fib/Fib/Fib 2
0:Top/Catcher 1
0:Top/Catcher/Thrower 3
0:Top/Catcher/Thrower/TNode.Leaf 3
1:TWorker.Execute 1
1:TWorker.Execute/Work 1
1:TWorker.Execute/Work/TNode.Leaf 2'
  for run in 1 2; do
    invariants "$run"
    report="$(awk -v run="$run" -f "$here/check_cgr.awk" "$cgr" "$txt")"
    check "run $run: call graph adds up: $(grep ERROR <<<"$report")" [ -z "$(grep ERROR <<<"$report")" ]
    check "run $run: the known call tree, got:
$report" [ "$report" = "$expected" ]
  done
  check "graph header of run 2" grep -qx 'RUN;2;17;0;100000' "$cgr"
  check "methods named once per run" [ "$(grep -c '^M;0;Tree;TNode;Leaf$' "$cgr")" -eq 2 ]
  expect_calls 1 <<'EOF'
Leaf 12
A(Twice) 2
Fib 9
Thrower 3
Execute 1
EOF
  printf '[PROFILER]\nTHREADS=1\nCALLGRAPH=0\n' >"$dir/profile.ini"
  (cd "$dir" && ./graph >/dev/null)
  check "CALLGRAPH=0 writes the run without a graph" \
    [ "$(grep -c '^RUN;' "$cgr"),$(field 3 Top 6)" = '2,1' ]
  # Two nodes per thread: Top and A on the main thread, the rest folded
  # into them.
  printf '[PROFILER]\nTHREADS=1\nCALLGRAPHNODES=2\n' >"$dir/profile.ini"
  (cd "$dir" && ./graph >/dev/null)
  check "node limit: folded graph" grep -qx 'RUN;4;4;1;2' "$cgr"
  report="$(awk -v run=4 -f "$here/check_cgr.awk" "$cgr" "$txt")"
  check "folded graph keeps the self times: $(grep ERROR <<<"$report")" [ -z "$(grep ERROR <<<"$report")" ]
  check "folded graph keeps the first paths" [ "$(tr '\n' ' ' <<<"$report")" = \
    '0:Top 1 0:Top/TNode.A 2 1:TWorker.Execute 1 1:TWorker.Execute/Work 1 ' ]
  check "runs numbered on" [ "$(cut -d';' -f1 "$stem.tx2" | tr '\n' ' ')" = '1 2 3 4 ' ]

  # 300 threads one after another, with files for 100: the runtime keeps no
  # file open for a thread, so the program can still open its own and the
  # run is written; a thread's first call is not charged with the making of
  # its record (each Worker's own time stays below 50 microseconds).
  printf '0,Many-Work\n1,Many-Worker\n' >"$dir/proflst.asc"
  printf '[PROFILER]\nTHREADS=1\n' >"$dir/profile.ini"
  stem="$dir/many"
  txt="$stem.txt"
  (cd "$dir" && ulimit -n 100 && ./many >"$dir/many.out" 2>&1)
  check "many threads, few files: $(tr '\n' ' ' <"$dir/many.out")" \
    [ "$(tr '\n' ' ' <"$dir/many.out")" = 'threads=300 open ok ' ]
  expect_calls 1 <<'EOF'
Work 300
Worker 300
EOF
  invariants 1
  mhz="$(cut -d';' -f2 "$stem.tx2")"
  check "Worker's own time per call $(field 1 Worker 7) cycles at $mhz MHz" \
    [ "$(field 1 Worker 7)" -lt $((mhz * 50)) ]
  # A result file that cannot be written is named on standard error with
  # the reason; the program's output and exit status stay its own.
  mv "$txt" "$dir/many.kept"
  ln -s /dev/full "$txt"
  (cd "$dir" && ./many >"$dir/full.out" 2>"$dir/full.err")
  check "exit status and output kept when the results cannot be written" \
    [ "$(tr '\n' ' ' <"$dir/full.out")" = 'threads=300 open ok ' ]
  check "the unwritable file and the reason on standard error: $(cat "$dir/full.err")" \
    [ "$(cat "$dir/full.err")" = "Tickmeter: cannot write $(cd "$dir" && pwd -P)/many.txt: No space left on device" ]
  rm "$txt"

  # A program that a signal ends (kill, Ctrl-C) keeps its results and its
  # exit status; a program that handles SIGINT itself keeps its handler.
  # Background jobs of a script ignore SIGINT: env gives it back.
  printf '0,Stop-Work\n1,Stop-Loop\n' >"$dir/proflst.asc"
  printf '[PROFILER]\n' >"$dir/profile.ini"
  stem="$dir/stop"
  txt="$stem.txt"
  run=0
  for how in TERM INT own; do
    run=$((run + 1))
    out="$dir/stop-$how.out"
    sig=$how
    arg=
    if [ "$how" = own ]; then
      sig=INT
      arg=own
    fi
    (cd "$dir" && exec env --default-signal=INT ./stop $arg >"$out") &
    pid=$!
    for _ in $(seq 100); do
      grep -q ready "$out" 2>/dev/null && break
      sleep 0.1
    done
    kill -"$sig" "$pid"
    set +e
    wait "$pid"
    code=$?
    set -e
    case $how in
    TERM) want=143 ;;
    INT) want=130 ;;
    own) want=0 ;;
    esac
    check "SIG$sig ($how): exit status $code" [ "$code" = "$want" ]
    check "SIG$sig ($how): run $run has Loop once, got '$(field "$run" Loop 6)'" \
      [ "$(field "$run" Loop 6)" = 1 ]
    check "SIG$sig ($how): run $run has Work 100 times or more, got '$(field "$run" Work 6)'" \
      [ "$(field "$run" Work 6)" -ge 100 ]
  done
  check "the program's own SIGINT handler ran" grep -qx 'stopped by its own handler' "$dir/stop-own.out"
  check "a run header per run" [ "$(cut -d';' -f1 "$stem.tx2" | tr '\n' ' ')" = '1 2 3 ' ]
  # The clock rate of a program that ends at once (graph, some milliseconds)
  # is that of one that ran for over 100 ms (stop), within 0.5 %.
  short="$(cut -d';' -f2 "$dir/graph.tx2" | head -1)"
  long="$(cut -d';' -f2 "$stem.tx2" | head -1)"
  check "clock rate of a short run $short MHz, of a long one $long MHz" \
    [ $(((short - long) * 200 <= long && (long - short) * 200 <= long)) = 1 ]

  printf '0,Review-Fails\n1,Review-Middle\n2,Review-Top\n' >"$dir/proflst.asc"
  printf '[PROFILER]\nPMR=1\n' >"$dir/profile.ini"
  stem="$dir/pomo"
  (cd "$dir" && ./pomo >"$dir/pm1" 2>&1)
  check "handled exception reaches the program's handler" grep -qx 'caught bad number' "$dir/pm1"
  events() {
    grep -E '^ +[0-9]+  ' "$stem.pmr" | awk '{print $2, $NF}' | tr '\n' ' '
  }
  check "portable trace: '$(events)'" [ "$(events)" = \
    'enter Review-Top enter Review-Middle enter Review-Fails exception EConvertError exit Review-Fails exception EConvertError exit Review-Middle exit Review-Top ' ]
  set +e
  (cd "$dir" && ./pomo crash >"$dir/pm2" 2>&1)
  code=$?
  set -e
  check "unhandled exception still ends the program ($code)" [ "$code" -ne 0 ]
  check "trace names the unhandled exception" grep -q '^Unhandled exception EConvertError: bad number' "$stem.pmr"
  ;;

*)
  echo "unknown case $case_name"
  exit 2
  ;;
esac

finish
