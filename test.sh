#!/usr/bin/env bash
# Builds Velsko and runs every test: unit and screen tests on the simulated
# DOS, end-to-end tests of the real binaries in a pseudo-terminal, and the
# bounded fuzz runs.
set -eu
src=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
"$src/setup.sh"
cmake -S "$src" -B "$src/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$src/build" -j "$(nproc)"
cd "$src/build"
ctest --output-on-failure -j "$(nproc)"
