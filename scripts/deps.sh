#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those that are missing.
# Silent when nothing is missing. Sourced or run by ./test and ./run.
set -euo pipefail

READERDESK_PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev libqt6serialport6-dev libqt6charts6-dev libgl-dev
  libhidapi-dev libtelnet-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  iproute2 util-linux procps
)

missing=()
for pkg in "${READERDESK_PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done

if ((${#missing[@]})); then
  echo "Installing missing packages: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
