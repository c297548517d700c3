#!/usr/bin/env bash
# Compares the machine code of two builds of the same program, object file by
# object file: compare_code.sh ORIGINAL_UNIT_DIR REBUILT_UNIT_DIR
#
# Every *.o of the original build must have a partner of the same name in the
# rebuilt one. Both are disassembled with their relocations (objdump -dr, raw
# bytes hidden, file names dropped), so that every symbol a call or load
# refers to takes part, and compared line by line. A differing instruction is accepted only
# when it is a source line number: both lines are the same instruction and
# differ in nothing but one immediate operand, and a call of the run-time's
# assertion routine (fpc_assert / FPC_ASSERT) follows within the next eight
# instructions -- that is how Assert passes its line number. Anything else is
# a real difference.
#
# Prints one line: "same", "same-but-lines N" (N line-number operands) or
# "differs: <first differences>"; exit status 0 for the first two.
set -uo pipefail

orig="$1"
rebuilt="$2"

disasm() { # strip the file-name header so that equal code gives equal text
  objdump -dr --no-show-raw-insn "$1" | sed -e '1,/file format/d'
}

total_lines=0
problems=()
for o in "$orig"/*.o; do
  [ -e "$o" ] || continue
  name="$(basename "$o")"
  if [ ! -e "$rebuilt/$name" ]; then
    problems+=("$name missing")
    continue
  fi
  a="$(disasm "$o")"
  b="$(disasm "$rebuilt/$name")"
  [ "$a" = "$b" ] && continue
  verdict="$(awk '
    NR == FNR { A[FNR] = $0; na = FNR; next }
    { B[FNR] = $0; nb = FNR }
    function imm_free(s) { gsub(/\$0x[0-9a-f]+/, "$IMM", s); gsub(/0x[0-9a-f]+\(/, "OFF(", s); return s }
    function assert_call_after(i,   k) {
      for (k = i + 1; k <= i + 8 && k <= na; k++)
        if (tolower(A[k]) ~ /fpc_assert/) return 1
      return 0
    }
    END {
      if (na != nb) { print "length " na " vs " nb; exit }
      lines = 0; bad = ""
      for (i = 1; i <= na; i++) {
        if (A[i] == B[i]) continue
        if (imm_free(A[i]) == imm_free(B[i]) && assert_call_after(i)) { lines++; continue }
        bad = bad " [" A[i] " | " B[i] "]"
        if (length(bad) > 300) break
      }
      if (bad != "") print "code" bad; else print "lines " lines
    }' <(printf '%s\n' "$a") <(printf '%s\n' "$b"))"
  case "$verdict" in
  lines\ *) total_lines=$((total_lines + ${verdict#lines })) ;;
  *) problems+=("$name: $verdict") ;;
  esac
done

if [ ${#problems[@]} -gt 0 ]; then
  echo "differs: ${problems[*]}" | cut -c1-600
  exit 1
fi
if [ "$total_lines" -gt 0 ]; then
  echo "same-but-lines $total_lines"
else
  echo "same"
fi
