#!/bin/sh
# Every ratio of the adapters and of the list to their peers, measured in
# one run: extraction against lhasa, unzip, bsdtar and arc (adapter_bench),
# LHA a against jlha (pack_bench), the list against `ls -f` and the first
# key at a million entries (floor_bench). Builds first; ROUNDS sets the
# rounds of each (default 7).
set -e
cd "$(dirname "$0")/.."
cmake --build build -j8 --target adapter_bench pack_bench floor_bench >/dev/null
n=${ROUNDS:-7}
echo "load: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
build/bench/adapter_bench -n "$n"
build/bench/pack_bench -n "$n"
build/bench/floor_bench -n "$n"
