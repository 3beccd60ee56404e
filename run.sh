#!/usr/bin/env bash
# Builds Velsko (vsk, the adapters behind the DOS archiver words, vskls)
# and starts it in the current directory, passing the arguments on:
# ./run.sh [/options] [path]. VSK_BUILD_DIR names another build directory.
set -eu
src=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=${VSK_BUILD_DIR:-$src/build}
"$src/setup.sh"
cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target vsk -j "$(nproc)" >/dev/null
exec "$build/vsk" "$@"
