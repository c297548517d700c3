#!/usr/bin/env bash
# A short fuzz run for CI, about a minute in all: every target for 12
# seconds on its seed corpus and the saved findings.
#   fuzz/smoke.sh [BUILD-DIR]    (default build/fuzz)
here="$(cd "$(dirname "$0")" && pwd)"
exec "$here/run.sh" "${1:-$here/../build/fuzz}" 12
