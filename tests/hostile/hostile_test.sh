#!/usr/bin/env bash
# Hostile inputs for tickmeter profile / pm / clean / view.
#
# Usage: hostile_test.sh CASE TICKMETER WORKDIR
# Each case builds a small project in WORKDIR/CASE, keeps a pristine copy,
# runs the commands under a time limit and checks:
#   - no command crashes (killed by a signal) or runs out of time;
#   - what it reports is correct, or it stops with a clear message;
#   - after "tickmeter clean" every source is back: byte for byte, or equal
#     but for blanks and line breaks where instrumenting split a line.
set -uo pipefail

case_name="$1"
tickmeter="$2"
work="$3/$case_name"
limit=300

# shellcheck source=../common/checks.sh
source "$(dirname "$0")/../common/checks.sh"

# run WHAT COMMAND...: runs under the time limit; rc holds the exit status,
# out the combined output. A signal or the time limit is a failure.
run() {
  local what="$1"
  shift
  out="$(timeout "$limit" "$@" 2>&1)"
  rc=$?
  if [ "$rc" -eq 124 ]; then
    fail "$what: no end within $limit s"
  elif [ "$rc" -ge 128 ]; then
    fail "$what: killed by signal $((rc - 128)): $(tail -3 <<<"$out")"
  else
    ok
  fi
}

# project NAME: a fresh project directory $dir with NAME.dpr using every
# unit placed in it later (the caller writes the units, then calls freeze).
project() {
  dir="$work/$1"
  rm -rf "$dir" "$dir.pristine"
  mkdir -p "$dir"
  prj="$dir/$1.dpr"
}

# program_file USES...: writes $prj as a small program using the units.
program_file() {
  local uses=""
  if [ $# -gt 0 ]; then
    uses="uses $(IFS=,; echo "$*");"
  fi
  printf 'program %s;\n\n%s\n\nprocedure Main;\nbegin\n  WriteLn(1);\nend;\n\nbegin\n  Main;\nend.\n' \
    "$(basename "$prj" .dpr)" "$uses" >"$prj"
}

freeze() { cp -r "$dir" "$dir.pristine"; }

# Every source of the pristine copy is back in the project directory and no
# backup file is left.
sources_back() {
  local f rel
  for f in "$dir.pristine"/*; do
    rel="$(basename "$f")"
    case "$rel" in *.pas | *.inc | *.dpr) ;; *) continue ;; esac
    if cmp -s "$f" "$dir/$rel"; then
      ok
    elif [ -f "$dir/$rel" ] && [ "$(tr -d ' \t\r\n' <"$f" | md5sum)" = "$(tr -d ' \t\r\n' <"$dir/$rel" | md5sum)" ]; then
      ok
    else
      fail "$rel does not come back after clean"
    fi
  done
  local left
  left="$(ls "$dir" | grep -E '\.(paY|inY|dpY)$' || true)"
  check "no backup left: $left" [ -z "$left" ]
}

# cycle [profile options]: profile, pm and clean in turn, each followed by
# a clean whose sources must come back.
cycle() {
  run "profile" "$tickmeter" profile "$prj" --local --init-final --asm "$@"
  profile_out="$out"
  profile_rc=$rc
  cp -r "$dir" "$dir.instrumented.tmp" 2>/dev/null
  rm -rf "$dir.instrumented" && mv "$dir.instrumented.tmp" "$dir.instrumented"
  run "clean after profile" "$tickmeter" clean "$prj"
  sources_back
  run "pm" "$tickmeter" pm "$prj" --local --asm
  run "clean after pm" "$tickmeter" clean "$prj"
  sources_back
}

# methods: number of method lines in the last profile run's list.
methods() { grep -c -E '^[0-9]+,' "$dir.instrumented/proflst.asc" 2>/dev/null || echo 0; }

unit_text() { # unit_text NAME BODY-LINES: a unit with one procedure per line given
  printf 'unit %s;\n\ninterface\n\nimplementation\n\n%s\nend.\n' "$1" "$2"
}

case "$case_name" in
big-line)
  # A 50 MB unit on one line, no line end anywhere; a procedure at its start.
  project bigline
  program_file huge
  {
    printf 'unit huge; interface implementation procedure P; begin '
    head -c 52428800 /dev/zero | tr '\0' 'x' | fold -w 9 | tr '\n' ' ' | sed 's/x\{9\}/x:=x+1;/g' | head -c 52428800
    printf ' end; end.'
  } >"$dir/huge.pas"
  freeze
  cycle
  check "profile of a 50 MB line ends normally (rc $profile_rc)" [ "$profile_rc" -eq 0 ]
  ;;

bytes)
  # NUL bytes, invalid UTF-8 and a binary file named .pas.
  project bytes
  program_file nuls utf binary
  {
    printf 'unit nuls;\n\ninterface\n\nimplementation\n\n'
    printf 'procedure A;\nbegin\n  S := '"'"'a\0b'"'"'; { \0 }\nend;\n\n'
    printf 'procedure B;\nbegin\nend;\n\nend.\n'
  } >"$dir/nuls.pas"
  {
    printf 'unit utf;\n\ninterface\n\nimplementation\n\n'
    printf '{ \xff\xfe\xc3\x28 \xed\xa0\x80 }\nprocedure C\xe9;\nbegin\n  S := '"'"'\xc0\xaf\xf8'"'"';\nend;\n\n'
    printf 'procedure D;\nbegin\nend;\n\nend.\n'
  } >"$dir/utf.pas"
  # A binary: compressed data, as good as random bytes but the same on every
  # run. (Not a program of ours: that holds the very texts cleaning takes out.)
  seq 1 400000 | gzip -9 -n >"$dir/binary.pas"
  freeze
  cycle
  check "profile ends normally (rc $profile_rc)" [ "$profile_rc" -eq 0 ]
  check "NUL bytes: both procedures measured" grep -q '^[0-9]*,nuls-B$' "$dir.instrumented/proflst.asc"
  check "invalid UTF-8: procedure D measured" grep -q '^[0-9]*,utf-D$' "$dir.instrumented/proflst.asc"
  ;;

line-ends)
  # CR LF lines; a last line without line end; a mix of both.
  project lineends
  program_file crlf nofinal mixed
  unit_text crlf $'procedure A;\nbegin\n  A;\nend;\n\nprocedure B;\nbegin\nend;\n' | sed 's/$/\r/' >"$dir/crlf.pas"
  unit_text nofinal $'procedure C;\nbegin\nend;\n' | head -c -1 >"$dir/nofinal.pas"
  printf 'unit mixed;\r\ninterface\nimplementation\r\nprocedure E;\nbegin\r\nend;\r\nend.' >"$dir/mixed.pas"
  freeze
  cycle
  check "profile ends normally (rc $profile_rc)" [ "$profile_rc" -eq 0 ]
  for m in crlf-A crlf-B nofinal-C mixed-E; do
    check "$m measured" grep -q "^[0-9]*,$m\$" "$dir.instrumented/proflst.asc"
  done
  # Every line that instrumenting wrote into the CR LF file ends in CR LF.
  check "crlf.pas: every line ends in CR LF after instrumenting" \
    [ "$(grep -c -v $'\r$' "$dir.instrumented/crlf.pas")" -eq 0 ]
  ;;

nesting)
  # 100 nested {$IFDEF}s around a procedure, 300 {$DEFINE}s, 40 nested procedures.
  project nesting
  program_file ifdefs defines nested
  {
    printf 'unit ifdefs;\n\ninterface\n\nimplementation\n\n'
    for i in $(seq 1 100); do printf '{$DEFINE S%d}{$IFDEF S%d}\n' "$i" "$i"; done
    printf 'procedure Deep;\nbegin\nend;\n'
    for i in $(seq 1 100); do printf '{$ENDIF}\n'; done
    printf '\nend.\n'
  } >"$dir/ifdefs.pas"
  {
    printf 'unit defines;\n\ninterface\n\nimplementation\n\n'
    for i in $(seq 1 300); do printf '{$DEFINE D%d}\n' "$i"; done
    printf '{$IFDEF D300}\nprocedure Last;\nbegin\nend;\n{$ENDIF}\n\nend.\n'
  } >"$dir/defines.pas"
  {
    printf 'unit nested;\n\ninterface\n\nimplementation\n\n'
    for i in $(seq 1 40); do printf 'procedure N%d;\n' "$i"; done
    for i in $(seq 40 -1 1); do printf 'begin\n  x := %d;\nend;\n' "$i"; done
    printf '\nend.\n'
  } >"$dir/nested.pas"
  freeze
  cycle
  check "profile ends normally (rc $profile_rc)" [ "$profile_rc" -eq 0 ]
  check "a procedure inside 100 {\$IFDEF}s is measured" grep -q '^[0-9]*,ifdefs-Deep$' "$dir.instrumented/proflst.asc"
  check "the 300th {\$DEFINE} counts" grep -q '^[0-9]*,defines-Last$' "$dir.instrumented/proflst.asc"
  # Past 30 nested headers the engine copies the rest of the file unchanged.
  check "40 nested procedures: the file is copied, not cut" \
    [ "$(grep -c -v PROFILE "$dir.instrumented/nested.pas")" -eq "$(wc -l <"$dir.pristine/nested.pas")" ]
  ;;

unterminated)
  # A comment, a string and a uses clause left open at the end of a file.
  project unterminated
  program_file brace paren str openuses
  printf 'unit brace;\ninterface\nimplementation\nprocedure A;\nbegin\nend;\n{ open to the end\nprocedure B;\nbegin\nend;\n' >"$dir/brace.pas"
  printf 'unit paren;\ninterface\nimplementation\nprocedure A;\nbegin\nend;\n(* open to the end\nend.' >"$dir/paren.pas"
  printf "unit str;\ninterface\nimplementation\nprocedure A;\nbegin\n  S := 'open to the end\n" >"$dir/str.pas"
  printf 'unit openuses;\ninterface\nuses\n  SysUtils,\n  Classes' >"$dir/openuses.pas"
  freeze
  cycle
  check "profile ends normally (rc $profile_rc)" [ "$profile_rc" -eq 0 ]
  check "brace.pas: the procedure before the open comment is measured" grep -q '^[0-9]*,brace-A$' "$dir.instrumented/proflst.asc"
  check "brace.pas: nothing inside the open comment is measured" bash -c "! grep -q ',brace-B$' '$dir.instrumented/proflst.asc'"
  ;;

kof)
  # Garbage in place of the option file: the run goes on with defaults.
  project kof
  program_file one
  unit_text one $'procedure A;\nbegin\nend;\n' >"$dir/one.pas"
  seq 1 20000 | gzip -9 -n >"$dir/kof.kof"
  printf '[Directories]\nSearchPath=\x01\x02\xff:::;;;/:/:\nOutputDir=\xff\xfe\nConditionals=%s\n' \
    "$(head -c 3000 /dev/zero | tr '\0' ';')" >>"$dir/kof.kof"
  freeze
  cycle
  check "profile ends normally or with a clear message (rc $profile_rc): $(tail -2 <<<"$profile_out")" \
    [ "$profile_rc" -eq 0 -o -n "$profile_out" ]
  ;;

search-path)
  # 10,000 search path entries, none of them there: skipped, the run ends.
  project searchpath
  program_file one
  unit_text one $'procedure A;\nbegin\nend;\n' >"$dir/one.pas"
  {
    printf '[Directories]\nSearchPath='
    for i in $(seq 1 10000); do printf '/nonexistent/dir%d:' "$i"; done
    printf '%s\n' "$dir"
  } >"$dir/searchpath.kof"
  freeze
  cycle
  check "profile ends normally (rc $profile_rc)" [ "$profile_rc" -eq 0 ]
  check "the project's unit is measured" grep -q '^[0-9]*,one-A$' "$dir.instrumented/proflst.asc"
  ;;

result-files)
  # Result, run header, never-called and history files with huge, negative,
  # missing and malformed fields: the viewer loads what it can or says why.
  project results
  big=99999999999999999999999999999999
  {
    printf '1;Unit1;TForm1;Huge;%s;%s;%s;%s;%s;%s;1\n' $big $big $big $big $big $big
    printf '1;Unit1;TForm1;Negative;-5;-3;-2000;-6000;-9000;-27000;-55\n'
    printf '1;Unit1;TForm1;Missing;;;;;;;\n'
    printf '1;Unit1;TForm1;Short;1\n'
    printf '1;;;;1;1;1;1;1;1;1\n'
    printf '%s;Unit1;X;Y;1;1;1;1;1;1;1\n' $big
    printf -- '-1;Unit1;X;Y;1;1;1;1;1;1;1\n'
    printf '2;Unit1;X;Y;1e308;nan;inf;0x10;1;1;1\n'
    printf '1;U;C;M;1;1;1;1;1;1;1\r\n'
  } >"$dir/prog.txt"
  printf '1;%s;huge\n2;-500;negative\n3;;missing\n;;\n' $big >"$dir/prog.tx2"
  printf 'Unit1;TForm1\n;;;\n\n' >"$dir/prog.nev"
  printf '1;Unit1;TForm1;Huge;%s;-1;;\n' $big >"$dir/prog.hst"
  for args in "" "--run 2" "--run 3" "--run $big" "--run -1" "--cycles" "--page units" "--marks" \
    "--threshold 1 --emulate 200:100:1000"; do
    # shellcheck disable=SC2086
    run "view $args" "$tickmeter" view "$dir/prog.txt" $args
    check "view $args: a result or a message" [ -n "$out" ]
  done
  run "history" "$tickmeter" history "$dir/prog.txt" --run 1
  # One record at a time: a record with all its fields loads whatever the
  # numbers (huge ones are capped), one cut short is a file error.
  printf '1;100;run\n' >"$dir/one.tx2"
  : >"$dir/one.nev"
  while IFS='|' read -r what record want_rc want_text; do
    printf '%s\n' "$record" >"$dir/one.txt"
    run "view $what" "$tickmeter" view "$dir/one.txt"
    check "view $what: exit $want_rc, shows '$want_text' (got $rc: $(head -2 <<<"$out" | tail -1))" \
      [ "$rc" -eq "$want_rc" -a -n "$(grep -F -- "$want_text" <<<"$out")" ]
  done <<EOT
huge fields|1;Unit1;TForm1;Huge;$big;$big;$big;$big;$big;$big;1|0|9,223,372,036,854,775,807
negative fields|1;Unit1;TForm1;Negative;-5;-3;-2000;-6000;-9000;-27000;-55|0|Negative
missing fields|1;Unit1;TForm1;Missing;;;;;;;|0|Missing
record cut short|1;Unit1;TForm1;Short;1|1|Error at file access
EOT
  ;;

list-files)
  # A method list from an earlier run with broken lines: the next profile
  # run reads it for its marks, writes a correct list and cleans back.
  project lists
  program_file one
  unit_text one $'procedure A;\nbegin\nend;\n\nprocedure B;\nbegin\nend;\n' >"$dir/one.pas"
  big=99999999999999999999999999999999
  {
    printf '%s,one-A+\n' $big
    printf -- '-5,one-B+\n'
    printf ',\n+\n\n\n'
    printf '7\n'
    printf '3,%s\n' "$(head -c 100000 /dev/zero | tr '\0' 'n')"
    printf '2,-.#+\r\n'
    printf '1,one-A#99999999999+\n'
  } >"$dir/proflst.asc"
  freeze
  cycle
  check "profile ends normally (rc $profile_rc)" [ "$profile_rc" -eq 0 ]
  check "the new list holds the unit's two methods, numbered from 0" \
    [ "$(grep -E '^[0-9]+,' "$dir.instrumented/proflst.asc" | tr -d '+' | tr '\n' ' ')" = "0,one-A 1,one-B " ]
  ;;

*)
  echo "unknown case $case_name"
  exit 2
  ;;
esac
finish
