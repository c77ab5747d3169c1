#!/usr/bin/env bash
# build.sh [normal|asan|tsan]: configures and builds into build/<kind>.
set -euo pipefail
kind=${1:-normal}
root=$(cd "$(dirname "$0")/.." && pwd)
dir="$root/build/$kind"
flags=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo)
[ "$kind" = asan ] && flags+=(-DZS_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug)
[ "$kind" = tsan ] && flags+=(-DZS_SANITIZE_THREAD=ON)
case $kind in normal|asan|tsan) ;; *) echo "build.sh: unknown build kind '$kind' (normal, asan or tsan)" >&2; exit 2 ;; esac
cmake -S "$root" -B "$dir" "${flags[@]}" >/dev/null
cmake --build "$dir" -j "$(nproc)"
