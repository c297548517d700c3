#!/usr/bin/env bash
# Builds the seed corpus of every fuzz target from the project's test
# fixtures: seeds.sh OUTDIR (one folder per target below OUTDIR).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
data="$root/tests/data"
out="$1"
mkdir -p "$out"/{fuzz_scanner,fuzz_instrument,fuzz_ini,fuzz_results,fuzz_methodlist}

n=0
# Pascal sources: the engine's cases, the examples and the runtime's fixtures.
while IFS= read -r f; do
  n=$((n + 1))
  # The scanner's input starts with a line of defined symbols.
  { printf 'DEBUG FPC\n'; cat "$f"; } | head -c 65536 >"$out/fuzz_scanner/src$n"
  # The instrumenter's first byte chooses mode, kind and options: all options,
  # profile and post-mortem, unit and include file.
  for flags in '\x38' '\x39' '\x3a'; do
    { printf "$flags"; head -c 65536 "$f"; } >"$out/fuzz_instrument/src$n-${flags:2}"
  done
done < <(find "$data/engine" "$root/examples" "$data/runtime" -type f \
  \( -name '*.pas' -o -name '*.dpr' -o -name '*.inc' \) | grep -v /expected/ | sort)

for f in $(find "$data" -type f \( -name '*.ini' -o -name '*.kof' -o -name '*.cfi' \) | sort); do
  n=$((n + 1))
  cp "$f" "$out/fuzz_ini/ini$n"
done

for f in $(find "$data" -type f -name '*.asc' | sort); do
  n=$((n + 1))
  cp "$f" "$out/fuzz_methodlist/asc$n"
done

# Result file sets: results, run headers, never-called, history, joined by "=====" lines.
for d in $(find "$data" -type f -name '*.txt' -path '*viewer*' -printf '%h\n' | sort -u); do
  for stem in $(ls "$d"/*.txt | sed 's/\.txt$//'); do
    n=$((n + 1))
    {
      cat "$stem.txt"
      for ext in tx2 nev hst; do
        printf '=====\n'
        if [ -f "$stem.$ext" ]; then cat "$stem.$ext"; fi
      done
    } >"$out/fuzz_results/set$n"
  done
done
