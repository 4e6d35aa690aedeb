#!/usr/bin/env bash
# Runs the fuzz target over the picture reader and the views from CORPUS
# for SECONDS (0: until stopped), writing a crash to ARTIFACTS/crash-*. The
# reader's pixel limit bounds what one input may allocate.
# Usage: tests/run_fuzzer.sh FUZZER CORPUS SECONDS ARTIFACTS
set -euo pipefail
OPENCV_IO_MAX_IMAGE_PIXELS=4000000 exec "$1" -max_total_time="$3" -timeout=20 \
  -rss_limit_mb=2048 -artifact_prefix="$4/" "$2"
