#!/usr/bin/env bash
# A short fuzz run for CI, about a minute in all: every target for 12
# seconds on its seed corpus and the saved findings.
#   fuzz/smoke.sh [BUILD-DIR]    (default build/fuzz)
here="$(cd "$(dirname "$0")" && pwd)"
# A fixed seed makes a smoke run repeatable: a finding in CI shows up again
# on any machine that runs the same seconds.
export TICKMETER_FUZZ_SEED="${TICKMETER_FUZZ_SEED:-1}"
exec "$here/run.sh" "${1:-$here/../build/fuzz}" 12
