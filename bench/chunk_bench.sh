#!/bin/sh
# The bin chunker against cp and bchunk -w, side by side in one run.
#
#   sh bench/chunk_bench.sh BUILD_DIR [MEGABYTES]
#
# Writes a BIN/CUE of MEGABYTES (default 700) into a temporary folder: a Mode 1 track of a
# fifth of it and four audio tracks. Then, best of three each, times `cp` of the BIN,
# `bchunk -w` (Debian package bchunk) and `kestralune-cli chunk` (.iso of 2048-byte sectors and
# .wav), removing each run's output before the next. Goals: chunk >= 0.8 x cp, >= 4 x bchunk.
set -eu
build=${1:?usage: chunk_bench.sh BUILD_DIR [MEGABYTES]}
megabytes=${2:-700}
for tool in layout_image_tool kestralune-cli; do
  [ -x "$build/$tool" ] || { echo "missing $build/$tool (build with -DKL_WITH_BENCH=ON)" >&2; exit 2; }
done
command -v bchunk >/dev/null || { echo "bchunk is not installed (apt-get install bchunk)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
total=$((megabytes * 1000000 / 2352))
data=$((total / 5))
audio=$(((total - data) / 4))
"$build/layout_image_tool" "$work/image.bin" "$work/image.cue" "$data" 4 "$audio"
bytes=$(stat -c %s "$work/image.bin")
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
time_best cp cp "$work/image.bin" "$work/out/copy.bin"
time_best bchunk sh -c "cd '$work/out' && bchunk -w ../image.bin ../image.cue b"
time_best ours "$build/kestralune-cli" chunk "$work/image.cue" --output "$work/out/k" --audio wav

awk -v bytes="$bytes" -v cp="$time_cp" -v bc="$time_bchunk" -v ours="$time_ours" 'BEGIN {
  printf "image: %d MB (Mode 1 track and four audio tracks)\n", bytes / 1e6
  printf "cp:                    %8.1f MB/s  (%.2f s)\n", bytes / cp / 1e6, cp
  printf "bchunk -w:             %8.1f MB/s  (%.2f s)\n", bytes / bc / 1e6, bc
  printf "kestralune-cli chunk:  %8.1f MB/s  (%.2f s)\n", bytes / ours / 1e6, ours
  printf "chunk / cp:            %8.2f  (goal >= 0.80)\n", cp / ours
  printf "chunk / bchunk:        %8.2f  (goal >= 4.00)\n", bc / ours
}'
