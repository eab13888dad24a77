#!/usr/bin/env bash
# The Debian package on clean machines, end to end:
#   1. a brand-new, minimal Debian 12 root (debootstrap --variant=minbase) gets a fresh clone
#      of the project, installs the build's packages with scripts/deps.sh and builds the
#      package (cmake --build build --target package);
#   2. another brand-new root, which never saw the build, installs it with
#      `apt-get install ./readerdesk_….deb` and runs the programs:
#        readerctl --version, readersim --version, QT_QPA_PLATFORM=offscreen readerdesk --version,
#        readerctl frame encode 01A9030020
#      and checks that nothing of the build came with it (no -dev package, no compiler).
#
#   scripts/package-check.sh [PROJECT_DIR]      (default: this checkout; its commits, not
#                                                the changes not yet committed)
#
# Needs root and the Debian mirror this machine's apt uses. The base system is downloaded
# once and kept as a tarball in $TMPDIR (the same one as ../shared/tools/fresh-machine); the
# two roots are made from it under $TMPDIR/readerdesk-package-check/ and removed at the end
# (KEEP=1 keeps them). Exits 0 when both runs passed.
set -uo pipefail
project=$(realpath "${1:-$(dirname "$0")/..}")
tmp=${TMPDIR:-/tmp}
base=$tmp/fresh-debian12-base.tar
work=$tmp/readerdesk-package-check
build_root=$work/build-root
install_root=$work/install-root

say() { echo "package-check: $*"; }
[ "$(id -u)" -eq 0 ] || { say "needs root" >&2; exit 2; }

if [ ! -f "$base" ]; then
  if ! command -v debootstrap >/dev/null; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap >/dev/null || exit 2
  fi
  mirror=$(grep -h -m1 -E '^URIs:' /etc/apt/sources.list.d/*.sources 2>/dev/null | awk '{print $2}' | head -n1)
  [ -n "$mirror" ] || mirror=$(awk '/^deb /{print $2; exit}' /etc/apt/sources.list 2>/dev/null)
  rm -rf "$base.root"
  say "building the base system (once)"
  debootstrap --variant=minbase bookworm "$base.root" "$mirror" >/dev/null || exit 2
  tar -C "$base.root" -cf "$base" . && rm -rf "$base.root"
fi

unmount_root() {
  local root=$1 m
  for m in dev sys proc; do umount -l "$root/$m" 2>/dev/null; done
  while mountpoint -q "$root" 2>/dev/null; do umount -l "$root" 2>/dev/null || break; done
}
cleanup() {
  unmount_root "$build_root"
  unmount_root "$install_root"
  if [ "${KEEP:-0}" != 1 ]; then
    for root in "$build_root" "$install_root"; do
      mountpoint -q "$root/proc" 2>/dev/null || rm -rf --one-file-system "$root"
    done
  fi
}
trap cleanup EXIT

# A new root from the untouched base, mounted as a machine's / is.
new_root() {
  local root=$1 m
  unmount_root "$root"
  for m in dev sys proc; do
    if mountpoint -q "$root/$m" 2>/dev/null; then say "$root/$m is still mounted; not touching it" >&2; exit 2; fi
  done
  rm -rf --one-file-system "$root" && mkdir -p "$root" && tar -C "$root" -xf "$base" || exit 2
  mount --bind "$root" "$root"
  cp /etc/resolv.conf "$root/etc/" 2>/dev/null
  mount -t proc proc "$root/proc" && mount --rbind /sys "$root/sys" && mount --rbind /dev "$root/dev"
}

in_root() {
  local root=$1
  shift
  chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive bash -c "$*"
}

mkdir -p "$work"
rm -f "$work"/readerdesk_*.deb

say "1/2 building the package in a new Debian 12"
new_root "$build_root"
git clone -q "$project" "$build_root/src" || exit 2
in_root "$build_root" 'set -e
  cd /src
  scripts/deps.sh
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DREADERDESK_TESTS=OFF -DREADERDESK_BENCH=OFF >/dev/null
  cmake --build build -j2 --target package
  ls -l build/readerdesk_*.deb'
rc=$?
[ $rc -eq 0 ] || { say "the package did not build (exit status $rc)"; exit 1; }
cp "$build_root"/src/build/readerdesk_*.deb "$work/" || exit 1
deb=$(basename "$(ls "$work"/readerdesk_*.deb)")
unmount_root "$build_root"
say "built $deb"

say "2/2 installing it in another new Debian 12"
new_root "$install_root"
cp "$work/$deb" "$install_root/tmp/" && chmod 644 "$install_root/tmp/$deb"
in_root "$install_root" "set -e
  apt-get update -qq
  cd /tmp && apt-get install -y -qq ./$deb >/dev/null
  echo '--- readerctl --version';  readerctl --version
  echo '--- readersim --version';  readersim --version
  echo '--- readerdesk --version'; QT_QPA_PLATFORM=offscreen readerdesk --version
  echo '--- readerctl frame encode 01A9030020'; readerctl frame encode 01A9030020
  echo '--- nothing of the build installed'
  # (gcc-12-base comes with libstdc++6: a runtime package, not the compiler)
  if dpkg-query -W -f='\${binary:Package}\n' | grep -E -- '-dev(:|\$)|^(g\+\+|gcc|cpp)(-[0-9]+)?(:|\$)|^(cmake|ninja-build)(:|\$)'; then
    echo 'build packages installed'; exit 1
  fi
  echo none
  test -f /usr/lib/udev/rules.d/70-readerdesk.rules
  test -f /usr/share/applications/readerdesk.desktop
  test -f /usr/share/man/man1/readerctl.1.gz"
rc=$?
[ $rc -eq 0 ] && say "installed and ran: passed" || say "FAILED in the installed machine (exit status $rc)"
exit $rc
