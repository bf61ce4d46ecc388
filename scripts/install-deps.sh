#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those that
# are missing, so a second run costs nothing. Packages named as arguments
# are installed instead (the same way), for a target that needs a tool of
# its own.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config mold python3 universal-ctags
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libtinyxml2-dev xvfb xauth libx11-dev
  libgl-dev libgl1-mesa-dri libmojoshader-dev
  libavcodec-dev libavutil-dev
  libenet-dev libsqlite3-dev libsodium-dev
  clang libclang-rt-dev
)
if [ $# -gt 0 ]; then packages=("$@"); fi
missing=()
for p in "${packages[@]}"; do
  if ! dpkg -s "$p" >/dev/null 2>&1; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
