#!/usr/bin/env bash
# Builds everything and runs every test suite; the one command for a fresh
# machine. Installs what it needs (as root, from Debian's packages).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

tools/install-deps.sh windows

echo "== native build and tests"
cmake -S . -B build -DWUK_WERROR=ON >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"
