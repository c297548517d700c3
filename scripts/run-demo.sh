#!/usr/bin/env bash
# Installs what is missing, builds the release programs and runs the main job.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

cmake --preset release -DTICKMETER_TESTS=OFF
cmake --build --preset release -j "$(nproc)"

build/release/cli/tickmeter --help
