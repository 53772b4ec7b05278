#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the tools need.
# Idempotent and silent when everything is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  liblog4cplus-dev libmsgpack-cxx-dev libcjson-dev libcurl4-openssl-dev
  libcrypto++-dev libasio-dev uuid-dev liburing-dev
  qt6-base-dev qt6-qpa-plugins fonts-wqy-microhei
  xvfb trayer xdotool imagemagick x11-utils
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
# The first install takes minutes: apt's own progress shows it is moving.
echo "Installing ${#missing[@]} packages: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update
$sudo apt-get install -y --no-install-recommends "${missing[@]}"
