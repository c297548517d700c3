#!/usr/bin/env bash
# Installs the Debian package into a clean Debian 12 (a minimal debootstrap
# system in a chroot), runs a whole cycle with the installed programs and
# removes the package again:
#
#   - apt-get install ./tickmeter_*.deb (its Depends and Recommends come
#     from Debian's mirror),
#   - as an ordinary user: tickmeter profile on a copy of the installed
#     example PROFILE-ME, build it with the installed runtime and fpc, run
#     it, tickmeter view, tickmeter clean (the sources back byte for byte),
#   - the profiler window under Xvfb, started with its desktop entry's
#     command; the installer, as its desktop entry starts it, into a scratch
#     Kylix directory and out again,
#   - the man page and bash completion,
#   - apt-get remove: every file under /usr is as before the package came.
#
# Usage (as root): scripts/check-package.sh [PACKAGE.deb]
# The package defaults to build/package/tickmeter_*.deb (scripts/package.sh).
# The base system is made once with debootstrap in build/package-check/base
# (or TICKMETER_CHROOT_BASE) and copied for every run; MIRROR names the
# Debian mirror (default http://deb.debian.org/debian). Takes a few minutes
# and needs the network, so CI does not run it.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"

if [ "$(id -u)" -ne 0 ]; then
  echo "check-package.sh: run as root (debootstrap and chroot)" >&2
  exit 2
fi
deb="${1:-$(ls -1t build/package/tickmeter_*.deb 2>/dev/null | head -n 1)}"
if [ -z "$deb" ] || [ ! -f "$deb" ]; then
  echo "check-package.sh: no package; build one with scripts/package.sh" >&2
  exit 2
fi
deb="$(cd "$(dirname "$deb")" && pwd)/$(basename "$deb")"
mirror="${MIRROR:-http://deb.debian.org/debian}"
base="${TICKMETER_CHROOT_BASE:-$root/build/package-check/base}"
work="$root/build/package-check/root"

step() { printf '\n=== %s\n' "$*"; }

if [ ! -x "$base/usr/bin/apt-get" ]; then
  command -v debootstrap >/dev/null || {
    echo "check-package.sh: debootstrap is missing (apt-get install debootstrap)" >&2
    exit 2
  }
  step "Making a minimal Debian 12 in $base"
  rm -rf "$base"
  mkdir -p "$base"
  debootstrap --variant=minbase bookworm "$base" "$mirror"
fi

mounted=()
cleanup() {
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount -l "${mounted[i]}" 2>/dev/null || true
  done
}
trap cleanup EXIT
mount_into() { # mount_into SOURCE TARGET [options...]
  local target="$work$2"
  mkdir -p "$target"
  mount "${@:3}" "$1" "$target"
  mounted+=("$target")
}

step "Copying the base system to $work"
rm -rf "$work"
mkdir -p "$(dirname "$work")"
cp -a "$base" "$work"
mount_into proc /proc -t proc
mount_into /dev /dev --bind
mount_into devpts /dev/pts -t devpts
mount_into tmpfs /tmp -t tmpfs
cp /etc/resolv.conf "$work/etc/resolv.conf"
echo "deb $mirror bookworm main" >"$work/etc/apt/sources.list"
cp "$deb" "$work/tmp/"

in_root() { chroot "$work" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
  DEBIAN_FRONTEND=noninteractive LANG=C.UTF-8 "$@"; }
as_user() { chroot "$work" /usr/sbin/runuser -u tester -- /usr/bin/env -i \
  PATH=/usr/bin:/bin HOME=/home/tester LANG=C.UTF-8 "$@"; }

step "Tools for the check: Xvfb, window listing, bash completion"
in_root apt-get update -qq
in_root apt-get install -y -qq --no-install-recommends xvfb xauth x11-utils bash-completion >/dev/null
in_root useradd -m tester

step "The package's dependencies and recommendations"
debname="$(basename "$deb")"
needs="$(dpkg-deb -f "$deb" Depends), $(dpkg-deb -f "$deb" Recommends)"
echo "$needs"
in_root apt-get satisfy -y -qq "$needs" >/dev/null
# Every entry under /usr now; after removal /usr holds exactly these.
in_root sh -c 'find /usr -xdev | sort' >"$work/tmp/usr-before"

step "apt-get install ./$debname"
in_root apt-get install -y -q "/tmp/$debname" | tail -n 3
in_root dpkg-query -W -f='${Package} ${Version}\nDepends: ${Depends}\nRecommends: ${Recommends}\n' tickmeter

step "The cycle on a copy of the installed example, as an ordinary user"
as_user cp -r /usr/share/tickmeter/examples/PROFILE-ME /home/tester/PROFILE-ME
as_user sh -ec '
  cd /home/tester/PROFILE-ME
  tickmeter profile profileme.dpr --statements portable | tail -n 2
  mkdir -p units
  fpc -Mdelphi -dPROFILE -Fu/usr/share/tickmeter/runtime -FUunits profileme.dpr >build.log ||
    { cat build.log; exit 1; }
  ./profileme >/dev/null
  tickmeter view profileme.txt --page max-rt-g | head -n 6
  tickmeter clean profileme.dpr --delete-results | tail -n 1'
for f in "$work"/usr/share/tickmeter/examples/PROFILE-ME/*; do
  cmp "$f" "$work/home/tester/PROFILE-ME/$(basename "$f")"
done
echo "The sources are back as they were."

step "The profiler window under Xvfb, from its desktop entry"
exec_line="$(sed -n 's/^Exec=//p' "$work/usr/share/applications/tickmeter-profiler.desktop")"
echo "Exec=$exec_line"
as_user xvfb-run -a -s "-screen 0 1280x1024x24" sh -c '
  '"$exec_line"' &
  pid=$!
  for i in $(seq 50); do
    xwininfo -root -tree | grep -q "\"Tickmeter [0-9.]*\"" && break
    sleep 0.2
  done
  xwininfo -root -tree | grep "\"Tickmeter [0-9.]*\"" | head -n 1
  shown=$?
  kill $pid
  wait $pid 2>/dev/null
  exit $shown'
echo "The profiler showed its main window."

step "The installer, as its desktop entry starts it, into a scratch Kylix directory"
exec_line="$(sed -n 's/^Exec=//p' "$work/usr/share/applications/tickmeter-installer.desktop")"
echo "Exec=$exec_line"
as_user mkdir -p /home/tester/kylix3/bin /home/tester/kylix3/lib
as_user sh -c "${exec_line%% *} /home/tester/kylix3 --install" | tail -n 1
test -f "$work/home/tester/kylix3/tickmeter/PROFILE-ME/profileme.dpr"
test -f "$work/home/tester/kylix3/lib/meascore.pas"
as_user sh -c "${exec_line%% *} /home/tester/kylix3 --uninstall" | tail -n 1
test ! -e "$work/home/tester/kylix3/tickmeter"

step "The man page and bash completion"
zcat "$work/usr/share/man/man1/tickmeter.1.gz" | grep -c '^\.S[HS]' | sed 's/^/sections and subsections: /'
as_user bash -c '. /usr/share/bash-completion/bash_completion
  . /usr/share/bash-completion/completions/tickmeter
  complete_line() {
    COMP_LINE=$1 COMP_POINT=${#1}
    read -ra COMP_WORDS <<<"$1"
    [[ $1 == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _tickmeter
    echo "$1<TAB>: ${COMPREPLY[*]}"
  }
  complete_line "tickmeter pro"
  complete_line "tickmeter profile x.dpr --stat"
  complete_line "tickmeter profile x.dpr --statements "
  complete_line "tickmeter view x.txt --page max-r"'

step "apt-get remove tickmeter"
in_root apt-get remove -y -q tickmeter | tail -n 2
in_root sh -c 'find /usr -xdev | sort' >"$work/tmp/usr-after"
if ! diff -u "$work/tmp/usr-before" "$work/tmp/usr-after"; then
  echo "FAILED: /usr differs from before the package came" >&2
  exit 1
fi
echo "Nothing is left under /usr: $(wc -l <"$work/tmp/usr-before") entries as before."
echo "PASSED"
