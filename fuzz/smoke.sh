#!/usr/bin/env bash
# A short fuzz run for CI, about a minute in all: every target on its seed
# corpus and the saved findings.
#   fuzz/smoke.sh [BUILD-DIR]    (default build/fuzz)
here="$(cd "$(dirname "$0")" && pwd)"
# A fixed seed and a fixed number of inputs per target keep a smoke run
# close to repeatable and its work the same on a fast or a slow machine (the
# seconds only cap a very slow one). A full fuzz run: fuzz/run.sh.
export TICKMETER_FUZZ_SEED="${TICKMETER_FUZZ_SEED:-1}"
export TICKMETER_FUZZ_RUNS="${TICKMETER_FUZZ_RUNS:-fuzz_scanner:20000 fuzz_instrument:6000 fuzz_ini:40000 fuzz_results:2500 fuzz_methodlist:8000}"
exec "$here/run.sh" "${1:-$here/../build/fuzz}" 40
