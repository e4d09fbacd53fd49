#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need, when they are
# missing.
# As root it installs them; otherwise it prints the one command to run and fails.
set -euo pipefail
packages=(cmake g++ make ninja-build libgtest-dev libbenchmark-dev libtomlplusplus-dev tmux ncompress)
# `bootstrap.sh fuzz`: also the compiler and runtime of the fuzz targets.
if [ "${1:-}" = fuzz ]; then packages+=(clang-16 libclang-rt-16-dev); fi
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
    echo "bootstrap: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq "${missing[@]}"
else
    echo "bootstrap: missing packages: ${missing[*]}" >&2
    echo "run: sudo apt-get install -y ${missing[*]}" >&2
    exit 1
fi
