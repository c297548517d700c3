#!/usr/bin/env bash
# Builds the release programs and the Debian package tickmeter_<version>_<arch>.deb
# in build/package. Install it with
#   sudo apt-get install ./build/package/tickmeter_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

cmake -S . -B build/package -G Ninja -DCMAKE_BUILD_TYPE=Release -DTICKMETER_TESTS=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr "$@"
cmake --build build/package -j "${TICKMETER_JOBS:-$(nproc)}"
(cd build/package && cpack -G DEB)
ls -1 build/package/tickmeter_*.deb
