#!/usr/bin/env bash
# Runs fuzz targets with their seed corpora and the saved findings.
#
#   fuzz/run.sh BUILD-DIR SECONDS [TARGET...]
# BUILD-DIR is a build tree configured with clang and -DTICKMETER_FUZZ=ON
# (or from fuzz/standalone); it is built when a target is missing. Each
# target runs SECONDS seconds on a corpus in BUILD-DIR/fuzz-corpus/TARGET
# that grows from run to run; a crash or a broken property is saved as
# BUILD-DIR/fuzz-corpus/TARGET-crash-* and makes the exit status non-zero.
# The reproducers in fuzz/findings/TARGET/ are run first, as regression
# inputs, except those of fuzz/findings/open.txt (faults not mended yet).
# TICKMETER_FUZZ_SEED, when set, is passed on as the fuzzers' -seed;
# TICKMETER_FUZZ_RUNS ("TARGET:N ...") stops a target after N inputs (SECONDS
# still caps its time).
set -uo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
build="$(realpath -m "$1")"
seconds="$2"
shift 2
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_scanner fuzz_instrument fuzz_ini fuzz_results fuzz_methodlist)

binary() { find "$build" -type f -name "$1" -perm -u+x | head -1; }
for t in "${targets[@]}"; do
  if [ -z "$(binary "$t")" ]; then
    if [ ! -f "$build/CMakeCache.txt" ]; then
      cmake -S "$here/standalone" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || exit 2
    fi
    cmake --build "$build" -j2 --target "${targets[@]}" || exit 2
    break
  fi
done

seeds="$build/fuzz-seeds"
rm -rf "$seeds"
"$here/seeds.sh" "$seeds"

status=0
for t in "${targets[@]}"; do
  exe="$(binary "$t")"
  corpus="$build/fuzz-corpus/$t"
  runs="$(tr ' ' '\n' <<<"${TICKMETER_FUZZ_RUNS:-}" | sed -n "s/^$t://p")"
  mkdir -p "$corpus"
  # Saved findings still open are known to fail; the others must pass.
  regress=()
  if [ -d "$here/findings/$t" ]; then
    for f in "$here/findings/$t"/*; do
      [ -f "$f" ] || continue
      grep -qx "$t/$(basename "$f")" "$here/findings/open.txt" 2>/dev/null && continue
      regress+=("$f")
    done
  fi
  # Every property is checked on them, whatever the run leaves out.
  if [ ${#regress[@]} -gt 0 ] &&
    ! env -u TICKMETER_FUZZ_NO_IDEMPOTENCE "$exe" "${regress[@]}" >"$build/fuzz-corpus/$t.regress.log" 2>&1; then
    echo "$t: a saved finding fails again (see $build/fuzz-corpus/$t.regress.log)"
    status=1
  fi
  "$exe" "$corpus" "$seeds/$t" -max_total_time="$seconds" -max_len=65536 -timeout=20 -rss_limit_mb=2048 \
    ${TICKMETER_FUZZ_SEED:+-seed="$TICKMETER_FUZZ_SEED"} ${runs:+-runs="$runs"} \
    -artifact_prefix="$build/fuzz-corpus/$t-" -print_final_stats=1 >"$build/fuzz-corpus/$t.log" 2>&1
  rc=$?
  summary="$(grep -E '^#[0-9]+.*(DONE|pulse|NEW|REDUCE)' "$build/fuzz-corpus/$t.log" | tail -1)"
  if [ $rc -ne 0 ]; then
    echo "$t: FINDING (rc $rc): $(grep -m1 -E 'ERROR|property broken|runtime error' "$build/fuzz-corpus/$t.log")"
    status=1
  else
    echo "$t: ok: $summary"
  fi
done
exit $status
