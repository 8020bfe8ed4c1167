#!/bin/sh
# Image verification against the single-sector check speed, side by side in one run.
#
#   sh bench/verify_bench.sh BUILD_DIR [MEGABYTES]
#
# Writes a raw Mode 1 image of MEGABYTES (default 700) into a temporary folder, measures the
# public Mode 1 sector check of sector_codes_bench, then times `kestralune-cli verify` on the
# image (best of five; the image is in the page cache after it has been written). Goal: the
# verification runs at no less than 0.8 x the single-sector check speed.
set -eu
build=${1:?usage: verify_bench.sh BUILD_DIR [MEGABYTES]}
megabytes=${2:-700}
for tool in layout_image_tool sector_codes_bench best_time_tool kestralune-cli; do
  [ -x "$build/$tool" ] || { echo "missing $build/$tool (build with -DKL_WITH_BENCH=ON)" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
sectors=$((megabytes * 1000000 / 2352))
bytes=$((sectors * 2352))
"$build/layout_image_tool" "$work/image.bin" "$work/image.cue" "$sectors"

"$build/sector_codes_bench" --benchmark_filter='^Mode1Check/public$' \
  --benchmark_out="$work/check.csv" --benchmark_out_format=csv >/dev/null 2>&1
check=$(awk -F, '/^"Mode1Check\/public"/ { print $6 }' "$work/check.csv")
# Best of five, timed by a small program rather than the shell: at these speeds the forks of a
# shell timer are a measurable part of the run.
"$build/best_time_tool" 5 "$work/run.log" "$build/kestralune-cli" verify "$work/image.cue" \
  >"$work/time" || { echo "verification failed" >&2; cat "$work/run.log" >&2; exit 1; }
tail -n 1 "$work/run.log" | grep -q 'Verification complete' ||
  { echo "verification failed" >&2; cat "$work/run.log" >&2; exit 1; }
read -r best cpu <"$work/time"

awk -v bytes="$bytes" -v t="$best" -v cpu="$cpu" -v check="$check" 'BEGIN {
  verify = bytes / t / 1e6; single = check / 1e6
  printf "image:                  %d MB (%d raw Mode 1 sectors)\n", bytes / 1e6, bytes / 2352
  printf "sector check (1 core):  %8.1f MB/s  (sector_codes_bench Mode1Check/public, CPU time)\n", single
  printf "kestralune-cli verify:  %8.1f MB/s  (%.3f s wall clock, best of 5)\n", verify, t
  if (cpu > 0) printf "  per CPU second:       %8.1f MB/s  (%.3f s user + system, both cores)\n", bytes / cpu / 1e6, cpu
  printf "ratio (wall clock):     %8.2f  (goal >= 0.80)\n", verify / single
}'
