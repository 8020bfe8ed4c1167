#!/bin/sh
# The disc and track copies against cp of the emulated disc's sector store, side by side in one
# run.
#
#   sh bench/copy_disc_bench.sh BUILD_DIR [MEGABYTES]
#
# Presses a disc of MEGABYTES (default 700) into an emulated drive's folder: a Mode 1 track of a
# fifth of it and four audio tracks. Then, best of three each, times `cp` of the folder's
# sector store followed by `sync`, `kestralune-cli copy-disc` (with Q analysis) and
# `kestralune-cli copy-tracks` of the data track as 2048-byte ISO, removing each run's output
# before the next. The copies write their files to the disk before they give them their names
# (nothing half-written may look complete after a crash), so cp is timed with its sync too: cp
# alone leaves its copy in memory.
# Goals: copy-disc <= 1.5 x (cp + sync), copy-tracks of the data track <= 1.5 x (cp + sync).
set -eu
build=${1:?usage: copy_disc_bench.sh BUILD_DIR [MEGABYTES]}
megabytes=${2:-700}
for tool in layout_image_tool kestralune-cli; do
  [ -x "$build/$tool" ] || { echo "missing $build/$tool (build with -DKL_WITH_BENCH=ON)" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
total=$((megabytes * 1000000 / 2352))
data=$((total / 5))
audio=$(((total - data) / 4))
"$build/layout_image_tool" "$work/image.bin" "$work/image.cue" "$data" 4 "$audio"
cli="$build/kestralune-cli"
"$cli" vdisc blank "$work/disc" >/dev/null
"$cli" vdisc insert "$work/disc" "$work/image.cue" >/dev/null
rm -f "$work/image.bin"
store=$(stat -c %s "$work/disc/sectors.bin")
mkdir "$work/out"

now() { date +%s.%N; }
# time_best NAME COMMAND...: best of three runs, output folder emptied after each.
time_best() {
  name=$1; shift
  best=
  for run in 1 2 3; do
    sync
    start=$(now)
    "$@" >/dev/null 2>&1
    end=$(now)
    rm -f "$work/out/"*
    best=$(awk -v a="$start" -v b="$end" -v best="$best" \
      'BEGIN { t = b - a; if (best == "" || t < best) print t; else print best }')
  done
  eval "time_$name=$best"
}
time_best cp sh -c "cp '$work/disc/sectors.bin' '$work/out/copy.bin' && sync"
time_best disc "$cli" --virtual-drive "$work/disc" copy-disc --drive 00:00 \
  --output "$work/out/copy.cue"
time_best tracks "$cli" --virtual-drive "$work/disc" copy-tracks --drive 00:00 \
  --output "$work/out/t" --tracks 1 --mode1 2048

awk -v bytes="$store" -v cp="$time_cp" -v disc="$time_disc" -v tracks="$time_tracks" 'BEGIN {
  printf "sector store: %d MB (Mode 1 track and four audio tracks, 2448 bytes a block)\n", bytes / 1e6
  printf "cp + sync of the store:       %8.2f s\n", cp
  printf "kestralune-cli copy-disc:     %8.2f s  (%.2f x (cp + sync), goal <= 1.50)\n", disc, disc / cp
  printf "kestralune-cli copy-tracks 1: %8.2f s  (%.2f x (cp + sync), goal <= 1.50)\n", tracks, tracks / cp
}'
