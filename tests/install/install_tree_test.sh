#!/usr/bin/env bash
# Installs the build tree BUILD into a scratch prefix and uses it from there:
# the layout and its links, the man page against `tickmeter --help`, and a
# profile and clean of the installed example that leaves the prefix as it
# was. Usage: install_tree_test.sh BUILD
set -euo pipefail
build="$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
prefix="$scratch/prefix"
fail() { echo "FAILED: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" ||
  { cat "$scratch/install.log"; fail "cmake --install"; }

for f in bin/tickmeter share/tickmeter/runtime/meascore.pas share/tickmeter/fpc-profile \
  share/tickmeter/examples/PROFILE-ME/profileme.dpr share/tickmeter/examples/DONT-PROFILE/dontprofile.dpr \
  share/man/man1/tickmeter.1.gz share/bash-completion/completions/tickmeter \
  share/applications/tickmeter-profiler.desktop share/icons/hicolor/scalable/apps/tickmeter-profiler.svg; do
  [ -f "$prefix/$f" ] || fail "$f is not installed"
done
# The installer's distribution: every name it copies from leads to a file
# or directory inside the prefix.
if [ -e "$prefix/lib/tickmeter/installer" ]; then
  for link in "$prefix"/lib/tickmeter/* "$prefix/bin/installer"; do
    target="$(readlink -f "$link")"
    [ -e "$target" ] || fail "$link leads nowhere"
    case "$target" in "$prefix"/*) ;; *) fail "$link leads out of the prefix: $target" ;; esac
  done
fi

# The man page holds every line of the help text: request lines and the
# headings that became sections aside, with roff's escapes undone.
"$prefix/bin/tickmeter" --help | grep -v -e '^$' -e '^[A-Z][A-Za-z ]*:$' >"$scratch/help.txt"
zcat "$prefix/share/man/man1/tickmeter.1.gz" |
  sed -n '/^\.SH SYNOPSIS/,/^\.SH FILES/p' | grep -v '^\.' |
  sed -e 's/^\\&//' -e 's/\\-/-/g' -e 's/\\e/\\/g' >"$scratch/man.txt"
diff -u "$scratch/help.txt" "$scratch/man.txt" || fail "the man page and tickmeter --help differ"

# The cycle on a copy of the installed example; the prefix stays as it was.
(cd "$prefix" && find . | sort) >"$scratch/before"
cp -r "$prefix/share/tickmeter/examples/PROFILE-ME" "$scratch/example"
"$prefix/bin/tickmeter" profile "$scratch/example/profileme.dpr" --statements portable >"$scratch/profile.log" ||
  { cat "$scratch/profile.log"; fail "tickmeter profile"; }
grep -q "Meascore" "$scratch/example/numbers.pas" || fail "numbers.pas got no runtime uses clause"
"$prefix/bin/tickmeter" clean "$scratch/example/profileme.dpr" >"$scratch/clean.log" ||
  { cat "$scratch/clean.log"; fail "tickmeter clean"; }
for f in "$prefix"/share/tickmeter/examples/PROFILE-ME/*; do
  cmp "$f" "$scratch/example/$(basename "$f")" || fail "$(basename "$f") is not back as it was"
done
(cd "$prefix" && find . | sort) >"$scratch/after"
diff -u "$scratch/before" "$scratch/after" || fail "the cycle wrote into the prefix"
echo "installed tree checked"
