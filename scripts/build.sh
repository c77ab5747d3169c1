#!/usr/bin/env bash
# build.sh [normal|asan]: configures and builds into build/<kind>.
set -euo pipefail
kind=${1:-normal}
root=$(cd "$(dirname "$0")/.." && pwd)
dir="$root/build/$kind"
flags=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo)
[ "$kind" = asan ] && flags+=(-DZS_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug)
cmake -S "$root" -B "$dir" "${flags[@]}" >/dev/null
cmake --build "$dir" -j "$(nproc)"
