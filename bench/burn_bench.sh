#!/bin/sh
# burn into the emulated recorder against cp + sync of the same image, side by side in one run.
#
#   sh bench/burn_bench.sh BUILD_DIR [MEGABYTES]
#
# Builds an ISO 9660 image of MEGABYTES (default 700) holding one file of random bytes in a
# temporary folder (with kestralune-cli mkiso: the layout takes an .iso by its file system). Then, best of three each, times `cp` of the image to the same file system followed by
# `sync`, and `kestralune-cli burn` of it disc-at-once with the software cache into an emulated
# drive whose disc is blanked before each run (not timed; the drive flushes its disc when the
# recording ends). Goal: burn <= 1.5 x (cp + sync).
set -eu
build=${1:?usage: burn_bench.sh BUILD_DIR [MEGABYTES]}
megabytes=${2:-700}
[ -x "$build/kestralune-cli" ] || { echo "missing $build/kestralune-cli" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
cli="$build/kestralune-cli"
mkdir "$work/files"
head -c $((megabytes * 1000000 - 1000000)) /dev/urandom >"$work/files/data.bin"
"$cli" mkiso "$work/files" --output "$work/image.iso" >/dev/null
rm -rf "$work/files"
bytes=$(stat -c %s "$work/image.iso")

now() { date +%s.%N; }
# time_best NAME PREPARE COMMAND...: best of three runs; PREPARE runs untimed before each.
time_best() {
  name=$1; prepare=$2; shift 2
  best=
  for run in 1 2 3; do
    sh -c "$prepare" >/dev/null 2>&1
    sync
    start=$(now)
    "$@" >/dev/null 2>&1 || { echo "$name failed" >&2; exit 1; }
    end=$(now)
    best=$(awk -v a="$start" -v b="$end" -v best="$best" \
      'BEGIN { t = b - a; if (best == "" || t < best) print t; else print best }')
  done
  eval "time_$name=$best"
}
time_best cp "rm -f '$work/copy.iso'" sh -c "cp '$work/image.iso' '$work/copy.iso' && sync"
rm -f "$work/copy.iso"
time_best burn "'$cli' vdisc blank '$work/disc'" \
  "$cli" --virtual-drive "$work/disc" burn "$work/image.iso" --drive 00:00 --method dao

awk -v bytes="$bytes" -v cp="$time_cp" -v burn="$time_burn" 'BEGIN {
  printf "image: %d MB of 2048-byte sectors\n", bytes / 1e6
  printf "cp + sync:                 %8.1f MB/s  (%.2f s)\n", bytes / cp / 1e6, cp
  printf "burn (DAO, cache):         %8.1f MB/s  (%.2f s)\n", bytes / burn / 1e6, burn
  printf "burn / (cp + sync):        %8.2f  (goal <= 1.50)\n", burn / cp
}'
