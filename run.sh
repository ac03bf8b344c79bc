#!/usr/bin/env bash
# Builds the program (Release) and starts it. Usage: ./run.sh [rom]
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
bwk_install_packages
scripts/deps.sh linux  # Dear ImGui, once (.deps/)
bwk_configure build-release Release -DBWK_BUILD_TESTS=OFF -DBWK_BUILD_BENCH=OFF
cmake --build build-release --target brindlewick
exec ./build-release/bin/brindlewick "$@"
