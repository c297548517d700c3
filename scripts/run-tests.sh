#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors and runs
# every test; then a short fuzz run, and the headless core tests once more
# under the address and undefined-behaviour sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

jobs=$(nproc)

cmake --preset dev -DTICKMETER_WERROR=ON
cmake --build --preset dev -j "$jobs"
ctest --preset dev -j "$jobs"

# A short fuzz run over the cores (clang, libFuzzer, sanitizers).
fuzz/smoke.sh build/fuzz

cmake --preset asan -DTICKMETER_WERROR=ON -DTICKMETER_GUI=OFF
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs"
