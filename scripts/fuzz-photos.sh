#!/usr/bin/env bash
# fuzz-photos.sh [seconds]: fuzzes the EXIF reader and the GPS tag writer with libFuzzer (clang),
# starting from the camera photos and the regression corpus. Run by hand, not by the test suite.
# Every input that fails is left in build/fuzz/artifacts: copy it into tests/photos/corpus/ (after
# fixing the fault) so that the suite replays it from then on.
set -euo pipefail
seconds=${1:-120}
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/build/fuzz"
mkdir -p "$out/artifacts" "$out/work"
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root" \
  "$root/tests/photos/fuzz/exif_fuzzer.cpp" \
  "$root/logger/photos/ExifJpeg.cpp" "$root/logger/photos/GpsTagWriter.cpp" "$root/logger/photos/PhotoTime.cpp" \
  "$root/platform/sys/timezone.cpp" "$root/platform/sys/clock.cpp" \
  -o "$out/exif_fuzzer"
cp -n "$root"/tests/fixtures/jpeg/*.jpg "$out/work/" 2>/dev/null || true
find "$root/tests/photos/corpus" -type f ! -name '*.md' -exec cp -n {} "$out/work/" \;
"$out/exif_fuzzer" -max_total_time="$seconds" -max_len=300000 -timeout=10 \
  -artifact_prefix="$out/artifacts/" "$out/work"
