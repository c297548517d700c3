#!/usr/bin/env bash
# Compiles the measurement runtime units into OUTDIR, for programs built
# with -Fu<OUTDIR>: with the host's Free Pascal (fpc), or with --i386 with
# the 32-bit compiler that scripts/fetch-fpc386.sh fetches on demand (the
# kylix statements need it).
# Usage: build-units.sh OUTDIR [--i386] [extra compiler options]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out="${1:?usage: build-units.sh OUTDIR [--i386] [options]}"
shift
mkdir -p "$out"
if [ "${1:-}" = "--i386" ]; then
  shift
  mapfile -t fpc < <("$here/../scripts/fetch-fpc386.sh")
  for unit in meascore measlive; do
    "${fpc[0]}" -n -Mdelphi -Rintel -vew -Fu"${fpc[1]}/*" -Fu"$here" -FU"$out" "$@" "$here/$unit.pas"
  done
else
  for unit in meascore measlive; do
    fpc -Mdelphi -vew -Fu"$here" -FU"$out" "$@" "$here/$unit.pas"
  done
fi
echo "runtime units in $out"
