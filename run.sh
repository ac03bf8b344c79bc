#!/usr/bin/env bash
# Builds the program (Release) and starts it. Usage: ./run.sh [rom]
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
bwk_install_packages
# BWK_JOBS: parallel jobs of the dependency step and of the build (default:
# every core).
jobs=${BWK_JOBS:-$(nproc 2>/dev/null || echo 2)}
BWK_JOBS=$jobs scripts/deps.sh linux  # Dear ImGui, once (.deps/)
bwk_configure build-release Release -DBWK_BUILD_TESTS=OFF -DBWK_BUILD_BENCH=OFF
cmake --build build-release -j "$jobs" --target brindlewick
exec ./build-release/bin/brindlewick "$@"
