#!/usr/bin/env bash
# fuzz-photos.sh [seconds]: the EXIF reader and GPS tag writer's harness alone (see fuzz.sh).
exec "$(dirname "$0")/fuzz.sh" "${1:-120}" exif
