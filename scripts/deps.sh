#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those that are missing.
# Silent, with no apt call at all, when nothing is missing. Run by ./test and ./run.
#
# The names are real package names (never virtual ones: dpkg never reports a virtual
# package installed, so the check would call apt every time).
set -euo pipefail

READERDESK_PACKAGES=(
  # compilers and build
  g++ cmake ninja-build pkg-config git
  # a shorter rebuild (the build uses ccache when it is installed)
  ccache
  # Qt 6: Core, Network, Gui, Widgets (qt6-base-dev), SerialPort, Charts and the OpenGL
  # module Charts depends on; the offscreen platform plugin of the window tests
  qt6-base-dev qt6-serialport-dev qt6-charts-dev libqt6opengl6-dev libgl-dev libqt6gui6
  # links
  libhidapi-dev libtelnet-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # the Debian package: manual pages made from --help, the dependencies read from the
  # programs (dpkg-shlibdeps, which CPack runs on what `file` says is a program), and the
  # package's check in the suite (lintian, desktop-file-validate)
  help2man dpkg-dev file lintian desktop-file-utils
  # fuzzing (clang's libFuzzer and sanitizer runtimes)
  clang libclang-rt-14-dev
  # the private network namespace of the tests and the demo (ip, unshare, mount), pkill/ps
  iproute2 util-linux mount procps
  # the Ansible collection over readerctl (ansible/) and its tests: ansible-playbook, ansible-doc
  ansible-core
)

# One dpkg query for the whole list; a package dpkg has never heard of is not listed.
declare -A installed=()
while read -r pkg status; do
  [ "$status" = "installed" ] && installed[${pkg%%:*}]=1
done < <(dpkg-query -W -f='${binary:Package} ${db:Status-Status}\n' "${READERDESK_PACKAGES[@]}" 2>/dev/null || true)
missing=()
for pkg in "${READERDESK_PACKAGES[@]}"; do
  [ -n "${installed[$pkg]:-}" ] || missing+=("$pkg")
done

if ((${#missing[@]})); then
  echo "Installation des paquets manquants : ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "Il faut être root (ou avoir sudo) pour installer : ${missing[*]}" >&2; exit 2; }
    SUDO="sudo"
  fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
