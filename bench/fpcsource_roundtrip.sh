#!/usr/bin/env bash
# Round trip of the instrumenter over the whole Free Pascal source tree: for
# every .pas, .pp and .inc file, in profile and in post-mortem mode, with every
# option on, instrument, clean, clean again and instrument again. Prints per
# mode: files, methods, exact, split-only, differing (and the files that
# differ, are not idempotent or change when cleaned twice).
#
#   bench/fpcsource_roundtrip.sh [build-dir]     (default: build/fpcsource, a
#                                                 Release tree of its own)
# TICKMETER_FPC_SOURCE may name the source root (default /usr/share/fpcsrc/<version>).
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build/fpcsource}"

# A tree of another kind (the release preset builds no tests) gets them.
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTICKMETER_GUI=OFF \
    -DTICKMETER_TESTS=ON >/dev/null
else
  cmake -B "$build" -DTICKMETER_TESTS=ON >/dev/null
fi
cmake --build "$build" --target fpcsource_test -j2 >/dev/null

TICKMETER_FPC_SCOPE=all "$build/tests/instrument/fpcsource_test" --gtest_brief=1
