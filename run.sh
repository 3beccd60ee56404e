#!/usr/bin/env bash
# Builds Velsko and starts it in the current directory, passing the
# arguments on: ./run.sh [/options] [path]
set -eu
src=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
"$src/setup.sh"
cmake -S "$src" -B "$src/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$src/build" --target vsk -j "$(nproc)" >/dev/null
exec "$src/build/vsk" "$@"
