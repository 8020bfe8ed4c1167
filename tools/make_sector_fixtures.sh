#!/bin/sh
# Regenerates the raw sectors in tests/fixtures/sectors/ with tools that are not ours, so that
# the sector codes are checked against an independent encoder: ffmpeg encodes one second of a
# Video CD MPEG-1 stream, vcdimager masters it into a BIN image, computing the EDC and the P
# and Q parities of every sector itself. From that image we keep
#   m2f1_pvd.bin   LBA 16, the ISO 9660 primary volume descriptor (Mode 2 Form 1)
#   m2f2_mpeg.bin  the first MPEG video sector (submode 62h: Form 2, real-time, video)
# Each file is one raw 2352-byte sector. CI does not run this script; the sectors are checked
# in. Needs ffmpeg and vcdimager (Debian packages of the same names). vcdimager turns the fixed
# creation time into 2000-01-01 00:00 or 1999-12-31 23:00 from run to run, so the PVD's date
# fields (and its EDC and parities with them) may come out either way; both are valid sectors.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/tests/fixtures/sectors"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

ffmpeg -hide_banner -loglevel error \
  -f lavfi -i testsrc=size=352x240:rate=30000/1001 \
  -f lavfi -i sine=frequency=440:sample_rate=44100 \
  -t 1 -target ntsc-vcd -fflags +bitexact -flags +bitexact "$work/video.mpg"
(cd "$work" && vcdimager -q -t vcd2 -T "2000-01-01 00:00:00" -c image.cue -b image.bin video.mpg)

sector() { dd if="$work/image.bin" bs=2352 skip="$1" count=1 status=none; }

mkdir -p "$out"
sector 16 >"$out/m2f1_pvd.bin"

total=$(($(stat -c %s "$work/image.bin") / 2352))
n=0
while [ "$n" -lt "$total" ]; do
  if [ "$(sector "$n" | od -An -tx1 -j18 -N1 | tr -d ' ')" = 62 ]; then
    sector "$n" >"$out/m2f2_mpeg.bin"
    break
  fi
  n=$((n + 1))
done
[ -s "$out/m2f2_mpeg.bin" ] || { echo "no MPEG video sector found" >&2; exit 1; }
ls -l "$out"
