#!/usr/bin/env bash
# Fetches the 32-bit x86 Free Pascal compiler (ppc386) and its run-time units
# into a cache inside the build tree, without installing them: the Debian
# i386 packages cannot be installed beside the amd64 tool chain (apt would
# remove gcc), so they are downloaded and unpacked with dpkg-deb instead. The
# host's own fpc is never touched.
#
# To let apt download i386 packages, the script adds the i386 architecture
# to dpkg and refreshes the package lists once; it installs no i386 package.
#
# Some kernels and sandboxes run no 32-bit executables. The cache therefore
# holds two small wrappers, bin/ppc386 and bin/run386, that start the
# compiler and the programs it builds directly where that works and through
# qemu-i386 (Debian package qemu-user) where it does not.
#
# Prints two lines on stdout: the ppc386 wrapper to run, and the unit
# directory to pass as -Fu<dir>/* (every package below it is one unit
# folder). Progress goes to stderr. Usage: fetch-fpc386.sh [cache-dir]
#
#   "$ppc" -n -Fu"$units/*" program.dpr && "$(dirname "$ppc")/run386" ./program
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
cache="${1:-$root/build/fpc386}"
version=3.2.2
# The C library comes along for programs that link it (cthreads does).
packages=(fp-compiler-$version fp-units-rtl-$version libc6 libc6-dev)

log() { echo "fetch-fpc386: $*" >&2; }

# Tests fetch in parallel: one of them does the work, the others wait.
mkdir -p "$(dirname "$cache")"
exec 9>"$cache.lock"
flock 9

find_ppc() {
  local p
  for p in "$cache/usr/lib/i386-linux-gnu/fpc/$version/ppc386" "$cache/usr/bin/ppc386-$version"; do
    if [ -x "$p" ]; then
      echo "$p"
      return 0
    fi
  done
  return 1
}

units_dir="$cache/usr/lib/i386-linux-gnu/fpc/$version/units/i386-linux"

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi

# Writes bin/ppc386 and bin/run386 for the unpacked compiler and prints the
# two result lines.
finish() {
  local real="$1" runner=""
  if ! "$real" -iV >/dev/null 2>&1; then
    if ! command -v qemu-i386 >/dev/null; then
      log "this machine does not run 32-bit programs; installing qemu-user"
      "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends qemu-user >&2
    fi
    runner="$(command -v qemu-i386)"
    if ! "$runner" "$real" -iV >/dev/null 2>&1; then
      log "ppc386 does not run, not even through qemu-i386"
      exit 1
    fi
  fi
  mkdir -p "$cache/bin" "$cache/link"
  # The package's libc.so is a linker script with absolute paths; this one
  # names the cached files instead.
  local libs="$cache/lib/i386-linux-gnu" devlibs="$cache/usr/lib/i386-linux-gnu"
  echo "GROUP ( $libs/libc.so.6 $devlibs/libc_nonshared.a AS_NEEDED ( $libs/ld-linux.so.2 ) )" \
    >"$cache/link/libc.so"
  {
    echo '#!/bin/sh'
    echo '# The fetched 32-bit Free Pascal compiler, linking with the cached C library.'
    echo "exec ${runner:+$runner }\"$real\" -Fl\"$cache/link\" -Fl\"$devlibs\" -Fl\"$libs\" \"\$@\""
  } >"$cache/bin/ppc386"
  {
    echo '#!/bin/sh'
    if [ -n "$runner" ]; then
      echo '# Runs a 32-bit x86 program through the emulator, with the cached loader.'
      echo "exec $runner -L \"$cache\" \"\$@\""
    else
      echo '# Runs a 32-bit x86 program; dynamically linked ones with the cached loader.'
      echo "if LC_ALL=C readelf -l \"\$1\" 2>/dev/null | grep -q 'program interpreter'; then"
      echo "  exec \"$libs/ld-linux.so.2\" --library-path \"$libs\" \"\$@\""
      echo 'fi'
      echo 'exec "$@"'
    fi
  } >"$cache/bin/run386"
  chmod 755 "$cache/bin/run386" "$cache/bin/ppc386"
  echo "$cache/bin/ppc386"
  echo "$units_dir"
}

if ppc=$(find_ppc) && [ -f "$cache/.complete" ] && [ -d "$units_dir/rtl" ] \
  && [ -e "$cache/lib/i386-linux-gnu/libc.so.6" ]; then
  if [ ! -x "$cache/bin/ppc386" ] || [ ! -x "$cache/bin/run386" ]; then
    finish "$ppc"
  else
    echo "$cache/bin/ppc386"
    echo "$units_dir"
  fi
  exit 0
fi

# apt-get download resolves "name:i386" only when the i386 package lists are
# known; add the architecture and refresh the lists once when they are not.
if ! apt-cache show "fp-compiler-$version:i386" >/dev/null 2>&1; then
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    log "adding the i386 architecture to dpkg"
    "${sudo_cmd[@]}" dpkg --add-architecture i386
  fi
  log "refreshing the package lists"
  "${sudo_cmd[@]}" apt-get update -qq
fi

for tool in dpkg-deb ld; do
  if ! command -v "$tool" >/dev/null; then
    log "missing $tool (install dpkg and binutils)"
    exit 1
  fi
done

work="$(mktemp -d -t fpc386.XXXXXX)"
trap 'rm -rf "$work"' EXIT
# apt's download sandbox user must be able to write here, else it warns.
chmod 777 "$work"

log "downloading ${packages[*]} (i386)"
(
  cd "$work"
  for p in "${packages[@]}"; do
    apt-get download -qq "$p:i386" >&2
  done
)

rm -rf "$cache.tmp"
mkdir -p "$cache.tmp"
for deb in "$work"/*.deb; do
  log "unpacking $(basename "$deb")"
  dpkg-deb -x "$deb" "$cache.tmp"
done
rm -rf "$cache"
mv "$cache.tmp" "$cache"
touch "$cache/.complete"

if ! ppc=$(find_ppc); then
  log "ppc386 not found in the unpacked packages"
  exit 1
fi
finish "$ppc"
