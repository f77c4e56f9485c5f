#!/usr/bin/env bash
# Installs the Debian packages the build needs (only those missing: apt is not
# asked when every one is there), then configures and builds the tree given as
# the first argument; VORN_BUILD_TARGETS names the targets to build (default all),
# JOBS the number of parallel build jobs (default one per core).
set -euo pipefail
build_dir=${1:-build}
shift || true

packages=(cmake make g++ pkg-config googletest libgtest-dev libgmock-dev libbenchmark-dev
          libopenexr-dev libpng-dev nlohmann-json3-dev libcli11-dev openimageio-tools
          libopencolorio-dev libopenimageio-dev clang-14 libclang-rt-14-dev libembree-dev)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}"
fi

cmake -S . -B "$build_dir" "$@" >/dev/null
targets=()
for target in ${VORN_BUILD_TARGETS:-}; do
  targets+=(--target "$target")
done
cmake --build "$build_dir" -j "${JOBS:-$(nproc)}" "${targets[@]}"
