#!/usr/bin/env bash
# Builds everything and runs every test. Usage: ./test.sh
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
bwk_install_packages
jobs=$(nproc 2>/dev/null || echo 2)
bwk_configure build RelWithDebInfo
cmake --build build -j "$jobs"
cd build
ctest --output-on-failure -j "$jobs"
