# Shared by the shell test scripts: counted checks of one test case, named by
# $case_name, ending in the line "N passed, N failed".
passed=0
failed=0
ok() { passed=$((passed + 1)); }
fail() { echo "FAIL [$case_name]: $*"; failed=$((failed + 1)); }
check() { # check DESCRIPTION COMMAND...
  local what="$1"
  shift
  if "$@"; then ok; else fail "$what"; fi
}
finish() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}

# compiler: the 32-bit Free Pascal compiler ($ppc), its unit directory
# ($units) and the wrapper that runs the programs it builds ($run386).
compiler() {
  local out
  out="$("$root/scripts/fetch-fpc386.sh")"
  ppc="$(sed -n 1p <<<"$out")"
  units="$(sed -n 2p <<<"$out")"
  run386="$(dirname "$ppc")/run386"
}
