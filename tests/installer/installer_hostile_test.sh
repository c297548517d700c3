#!/usr/bin/env bash
# Hostile installation and removal through the installer's headless form,
# in a scratch tree with its own home directories.
#
# Usage: installer_hostile_test.sh CASE INSTALLER SOURCE_DIR WORKDIR
# Every case lays out a distribution (the real installer program, the
# project's documents, examples and runtime sources), a Kylix directory in
# the home of "joe", a second user "alice" and files that belong to nobody's
# installation ("victim"). It takes a picture of the whole tree before the
# installation and checks:
#   - no command crashes or hangs;
#   - a refusal names the path and the reason;
#   - nothing outside the installation changes, links are never written
#     through, and after the removal the tree is as it was, plus the files
#     the user changed.
set -uo pipefail

case_name="$1"
installer="$2"
src="$3"
mkdir -p "$4"
root="$(cd "$4" && pwd)/$case_name"
installer="$(cd "$(dirname "$installer")" && pwd)/$(basename "$installer")"

# shellcheck source=../common/checks.sh
source "$(dirname "$0")/../common/checks.sh"

limit=60

# The scratch tree. $kylix is the Kylix directory the installation names.
dist="$root/dist"
homes="$root/home"
roothome="$root/roothome"
joe="$homes/joe"
victim="$root/victim"
fresh() {
  chmod -R u+w "$root" 2>/dev/null
  rm -rf "$root"
  kylix="$joe/kylix3"
  mkdir -p "$dist" "$roothome" "$kylix/lib" "$kylix/bin" "$victim/dir" \
    "$joe/.borland" "$joe/.lazarus" "$homes/alice/.borland" "$homes/alice/.lazarus"
  cp "$installer" "$dist/installer2"
  printf '#!/bin/sh\necho profiler\n' >"$dist/Profiler2"
  chmod 755 "$dist/Profiler2"
  for doc in news.txt install.txt license.txt order.txt; do
    cp "$src/installer/dist/$doc" "$dist/"
  done
  for example in DONT-PROFILE PROFILE-ME; do
    mkdir -p "$dist/$example"
    cp "$src/examples/$example/"*.dpr "$src/examples/$example/"*.pas \
      "$src/examples/$example/"*.kof "$dist/$example/"
  done
  cp "$src/runtime/"meas*.pas "$src/runtime/Measlive.xfm" "$dist/"
  printf 'echo kylixpath\n' >"$kylix/bin/kylixpath"

  printf '[Transfer]\nCount=1\nTitle0=Grep\nPath0=/bin/grep\nWorkingDir0=\nParams0=-r\n' \
    >"$joe/.borland/delphi65rc"
  printf '; alice\n[Transfer]\r\nCount=0\r\n' >"$homes/alice/.borland/delphi65rc"
  cat >"$joe/.lazarus/environmentoptions.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<CONFIG>
  <EnvironmentOptions>
    <Version Value="110" Lazarus="2.2.6"/>
    <ExternalTools Count="1" Version="3">
      <Tool1>
        <Title Value="Grep &amp; find"/>
        <Filename Value="/bin/grep"/>
      </Tool1>
    </ExternalTools>
  </EnvironmentOptions>
</CONFIG>
XML
  cp "$joe/.lazarus/environmentoptions.xml" "$homes/alice/.lazarus/"
  printf 'precious\n' >"$victim/secret.txt"
  printf 'unit meascore; { the user'"'"'s own }\n' >"$victim/meascore.pas"
  printf 'mine\n' >"$victim/dir/news.txt"
}

# The whole scratch tree as text: every entry with its type, mode, link
# target and, for files, size and SHA-256.
snapshot() {
  (
    cd "$root" || exit 1
    find . -path ./snap -prune -o -printf '%p %y %m %l\n' | LC_ALL=C sort
    find . -path ./snap -prune -o -type f -print0 | LC_ALL=C sort -z | xargs -0 sha256sum
  )
}

# run WHAT ARGS...: the installer of the distribution or, with
# INSTALLED=1, the installed copy; output in $out, status in $rc.
run() {
  local what="$1"
  shift
  local program="$dist/installer2"
  if [ "${INSTALLED:-0}" = 1 ] && [ -x "$kylix/tickmeter/installer" ]; then
    program="$kylix/tickmeter/installer"
  fi
  out="$(cd "${CWD:-$root}" && timeout "$limit" ${AS_USER:-} "$program" "$@" \
    --home-root "$homes" --root-home "$roothome" 2>&1)"
  rc=$?
  if [ "$rc" -eq 124 ]; then
    fail "$what: no end within $limit s"
  elif [ "$rc" -ge 128 ]; then
    fail "$what: killed by signal $((rc - 128))"
  fi
}

expect_rc() { # expect_rc WHAT WANTED
  if [ "$rc" -eq "$2" ]; then ok; else fail "$1: exit status $rc, wanted $2: $out"; fi
}
expect_out() { # expect_out WHAT TEXT
  if grep -qF -- "$2" <<<"$out"; then ok; else fail "$1: output lacks \"$2\": $out"; fi
}
same_as_before() { # same_as_before WHAT
  local now
  now="$(snapshot)"
  if [ "$now" = "$before" ]; then
    ok
  else
    fail "$1: the tree differs from before the installation:"
    diff <(echo "$before") <(echo "$now") | head -20
  fi
}
victim_intact() {
  check "$1: victim file unchanged" grep -qx precious "$victim/secret.txt"
  check "$1: victim unit unchanged" grep -q "the user's own" "$victim/meascore.pas"
  check "$1: victim news unchanged" grep -qx mine "$victim/dir/news.txt"
}

# A clean installation and removal: everything installed and registered,
# then the tree exactly as before.
case_clean() {
  fresh
  before="$(snapshot)"
  run install "$kylix" 2 --install
  expect_rc install 0
  check "profiler installed" test -x "$kylix/tickmeter/Profiler"
  check "runtime source installed" cmp -s "$dist/meascore.pas" "$kylix/lib/meascore.pas"
  for f in "$joe/.borland/delphi65rc" "$homes/alice/.borland/delphi65rc" \
    "$joe/.lazarus/environmentoptions.xml" "$homes/alice/.lazarus/environmentoptions.xml"; do
    check "entry in $f" grep -q "Tickmeter" "$f"
  done
  check "Lazarus entry is the second" grep -q '<Tool2>' "$joe/.lazarus/environmentoptions.xml"
  INSTALLED=1 run uninstall "$kylix" 2 --uninstall
  expect_rc uninstall 0
  same_as_before "clean"
  # A second removal finds no log and says so.
  run "second uninstall" "$kylix" 2 --uninstall
  expect_rc "second uninstall" 1
  expect_out "second uninstall" "create.log not found, uninstall manually"
}

# A link planted at every path the installation writes: the installation
# stops there with a message naming it, the link's target is untouched, and
# the removal of what was installed so far restores the tree.
case_links() {
  local spec path target
  for spec in \
    "tickmeter:$victim/dir" \
    "tickmeter/news.txt:$victim/secret.txt" \
    "tickmeter/create.log:$victim/secret.txt" \
    "tickmeter/profiler.cfi:$victim/secret.txt" \
    "tickmeter/startprofiler:$victim/secret.txt" \
    "tickmeter/startsetup:$victim/secret.txt" \
    "tickmeter/Profiler:$victim/secret.txt" \
    "tickmeter/installer:$victim/secret.txt" \
    "tickmeter/DONT-PROFILE:$victim/dir" \
    "tickmeter/PROFILE-ME/profileme.dpr:$victim/secret.txt" \
    "lib:$victim" \
    "lib/meascore.pas:$victim/meascore.pas" \
    "lib/Measlive.xfm:$victim/nothing-yet" \
    ; do
    path="${spec%%:*}"
    target="${spec#*:}"
    fresh
    mkdir -p "$(dirname "$kylix/$path")"
    [ "$path" = lib ] && rmdir "$kylix/lib"
    ln -s "$target" "$kylix/$path"
    before="$(snapshot)"
    run "link at $path" "$kylix" --install
    expect_rc "link at $path" 1
    expect_out "link at $path" "$kylix/$path"
    expect_out "link at $path" "symbolic link"
    victim_intact "link at $path"
    check "link at $path: target not created" test ! -e "$victim/nothing-yet"
    INSTALLED=1 run "removal after link at $path" "$kylix" --uninstall
    same_as_before "link at $path"
  done
}

# Links that point at each other, at the installation directory, at lib and
# at the Kylix directory itself: clear refusals, no hang.
case_loops() {
  local spec
  for spec in tickmeter lib; do
    fresh
    [ "$spec" = lib ] && rmdir "$kylix/lib"
    ln -s "$spec-b" "$kylix/$spec"
    ln -s "$spec" "$kylix/$spec-b"
    before="$(snapshot)"
    run "loop at $spec" "$kylix" --install
    expect_rc "loop at $spec" 1
    expect_out "loop at $spec" "$kylix/$spec"
    INSTALLED=1 run "removal after loop at $spec" "$kylix" --uninstall
    same_as_before "loop at $spec"
  done
  fresh
  ln -s loop2 "$joe/loop1"
  ln -s loop1 "$joe/loop2"
  before="$(snapshot)"
  run "loop as the Kylix directory" "$joe/loop1" --install
  expect_rc "loop as the Kylix directory" 1
  expect_out "loop as the Kylix directory" "Too many levels of symbolic links"
  same_as_before "loop as the Kylix directory"
}

# Blanks, quotes and shell text in the Kylix path work; line ends are
# refused, also when they come in through the current directory.
case_names() {
  fresh
  local odd="$joe/my kylix 'it\$(touch PWNED)'"
  mkdir -p "$odd/lib" "$odd/bin"
  before="$(snapshot)"
  CWD="$joe" run "odd name" "$odd" --install
  expect_rc "odd name" 0
  check "odd name: profiler installed" test -x "$odd/tickmeter/Profiler"
  (cd "$joe" && bash "$odd/tickmeter/startprofiler" >/dev/null 2>&1)
  check "odd name: nothing ran from the name" test ! -e "$joe/PWNED"
  kylix="$odd" INSTALLED=1 run "odd name removal" "$odd" --uninstall
  expect_rc "odd name removal" 0
  same_as_before "odd name"

  fresh
  local weird="$root/we"$'\n'"ird"
  mkdir -p "$weird/kylix3/lib"
  before="$(snapshot)"
  run "line end" "$weird/kylix3" --install
  expect_rc "line end" 2
  expect_out "line end" "must not contain line ends"
  CWD="$weird" run "line end through the current directory" kylix3 --install
  expect_rc "line end through the current directory" 2
  expect_out "line end through the current directory" "must not contain line ends"
  # A relative path is taken from the current directory and normalised.
  CWD="$joe/.borland" run "relative" ../kylix3/ --install
  expect_rc "relative" 0
  check "relative: installed under the named directory" test -x "$kylix/tickmeter/Profiler"
  INSTALLED=1 run "relative removal" "$kylix" --uninstall
  expect_rc "relative removal" 0
  same_as_before "line end"
}

# Files changed after the installation are kept and listed; a file replaced
# by a link is not followed; a damaged, emptied or forged log removes nothing.
case_changed() {
  fresh
  before="$(snapshot)"
  run install "$kylix" --install
  expect_rc install 0
  local log="$kylix/tickmeter/create.log"
  local saved
  saved="$(cat "$log"; echo x)"

  : >"$log"
  INSTALLED=1 run "emptied log" "$kylix" --uninstall
  expect_rc "emptied log" 1
  expect_out "emptied log" "cannot be trusted"
  check "emptied log: nothing removed" test -x "$kylix/tickmeter/Profiler"

  # A log that names a file outside the installation, sealed anew.
  local body seal
  body="$(printf '%s\t%s\t%s\n' "$victim/secret.txt" "$(stat -c %s "$victim/secret.txt")" \
    "$(sha256sum <"$victim/secret.txt" | cut -d' ' -f1)")"$'\n'
  seal="$(printf '%s' "$body" | sha256sum | cut -d' ' -f1)"
  printf '%s#\t%s\n' "$body" "$seal" >"$log"
  INSTALLED=1 run "forged log" "$kylix" --uninstall
  expect_rc "forged log" 1
  expect_out "forged log" "no file of this installation"
  victim_intact "forged log"

  chmod 666 "$log"
  INSTALLED=1 run "log others can change" "$kylix" --uninstall
  expect_rc "log others can change" 1
  expect_out "log others can change" "can be changed by other users"
  chmod 644 "$log"

  printf '%s' "${saved%x}" >"$log"
  printf 'my notes\n' >>"$kylix/tickmeter/news.txt"
  printf '// changed\n' >>"$kylix/lib/meascore.pas"
  rm "$kylix/tickmeter/order.txt"
  ln -s "$victim/secret.txt" "$kylix/tickmeter/order.txt"
  INSTALLED=1 run uninstall "$kylix" --uninstall
  expect_rc uninstall 0
  expect_out uninstall "Kept $kylix/tickmeter/news.txt (changed since installation)"
  expect_out uninstall "Kept $kylix/lib/meascore.pas (changed since installation)"
  expect_out uninstall "Kept $kylix/tickmeter/order.txt (now a symbolic link)"
  victim_intact "changed"
  check "changed: user's news kept" grep -q "my notes" "$kylix/tickmeter/news.txt"
  # Without the files the user changed, the tree is as before.
  rm "$kylix/tickmeter/news.txt" "$kylix/lib/meascore.pas" "$kylix/tickmeter/order.txt"
  rmdir "$kylix/tickmeter"
  same_as_before "changed"
}

# Numbers out of bounds in the IDE's files: refused at once, file unchanged.
case_bounds() {
  fresh
  printf '[Transfer]\nCount=999999999\n' >"$joe/.borland/delphi65rc"
  sed -i 's/Count="1"/Count="999999999"/' "$homes/alice/.lazarus/environmentoptions.xml"
  before="$(snapshot)"
  run install "$kylix" --install
  expect_rc install 1
  expect_out install "Tools menu count \"999999999\" is not a number from 0 to 1000"
  check "count: Kylix file unchanged" grep -qx 'Count=999999999' "$joe/.borland/delphi65rc"
  check "count: Lazarus file unchanged" grep -q 'Count="999999999"' \
    "$homes/alice/.lazarus/environmentoptions.xml"
  INSTALLED=1 run uninstall "$kylix" --uninstall
  same_as_before "count"
}

# A target the installer may not write: the step fails with the reason, the
# removal takes back what was installed.
case_readonly() {
  fresh
  if [ "$(id -u)" = 0 ]; then
    # The super-user writes everywhere: run as nobody in a tree of nobody's.
    chown -R nobody "$root"
    export AS_USER="setpriv --reuid=nobody --regid=nogroup --clear-groups"
    if ! $AS_USER test -x "$dist/installer2"; then
      echo "skipped: nobody cannot reach $root"
      unset AS_USER
      return
    fi
  fi
  chmod 555 "$kylix/lib"
  before="$(snapshot)"
  run install "$kylix" --install
  expect_rc install 1
  expect_out install "$kylix/lib/meascalib.pas: Permission denied"
  INSTALLED=1 run uninstall "$kylix" --uninstall
  expect_rc uninstall 0
  same_as_before "read-only"
  unset AS_USER
}

"case_$case_name"
finish
