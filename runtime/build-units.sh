#!/usr/bin/env bash
# Compiles the measurement runtime units with the 32-bit Free Pascal
# compiler (fetched on demand) into OUTDIR, for programs built with
# -Fu<OUTDIR>. Usage: build-units.sh OUTDIR [extra ppc386 options]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out="${1:?usage: build-units.sh OUTDIR [options]}"
shift
mapfile -t fpc < <("$here/../scripts/fetch-fpc386.sh")
mkdir -p "$out"
for unit in meascore measlive; do
  "${fpc[0]}" -n -Mdelphi -Rintel -vew -Fu"${fpc[1]}/*" -Fu"$here" -FU"$out" "$@" "$here/$unit.pas"
done
echo "runtime units in $out"
