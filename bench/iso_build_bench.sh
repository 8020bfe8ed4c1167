#!/usr/bin/env bash
# Building an ISO 9660 image of a tree of about 1 GB — 20,000 files of 1-64 KiB in 210 nested
# directories plus 20 files of 20 MB — with kestralune-cli mkiso (Rock Ridge and Joliet, as by
# default), with genisoimage writing the same trees (-R -J), and with the plain
# read-and-append floor, side by side on the same tree with a warm page cache. Goals: mkiso at
# least 1.8 times as fast as genisoimage and within 1.25 times the floor.
#
#   bench/iso_build_bench.sh BUILD_DIR [SCRATCH_DIR] [ROUNDS]
#
# BUILD_DIR holds kestralune-cli and read_append_floor_tool. The tree and the images go into a
# fresh folder under SCRATCH_DIR (default: the system's temporary folder), removed at the end.
# Needs about 3 GB there, python3 (to make the tree), genisoimage and isoinfo.
set -euo pipefail

build=${1:?usage: $0 BUILD_DIR [SCRATCH_DIR] [ROUNDS]}
scratch=${2:-}
rounds=${3:-5}
cli="$build/kestralune-cli"
floor="$build/read_append_floor_tool"
for tool in "$cli" "$floor"; do
  [[ -x $tool ]] || { echo "missing $tool" >&2; exit 2; }
done
command -v genisoimage > /dev/null || { echo "genisoimage is not installed" >&2; exit 2; }

if [[ -n $scratch ]]; then
  work=$(mktemp -d "$scratch/iso-bench-XXXXXX")
else
  work=$(mktemp -d -t iso-bench-XXXXXX)
fi
trap 'rm -rf "$work"' EXIT
tree="$work/T"
image="$work/out.iso"

echo "making the tree in $tree ..."
python3 - "$tree" <<'PY'
import os, random, sys
root = sys.argv[1]
rnd = random.Random(5)
dirs = []
for a in range(10):
    top = f"{root}/D{a:02d}"
    dirs.append(top)
    for b in range(4):
        mid = f"{top}/S{b}"
        dirs.append(mid)
        dirs.extend(f"{mid}/U{c}" for c in range(4))
for d in dirs:
    os.makedirs(d, exist_ok=True)
pool = os.urandom(64 << 20)
for i in range(20000):
    size = rnd.randint(1024, 65536)
    at = rnd.randrange(0, len(pool) - size)
    with open(f"{dirs[i % len(dirs)]}/F{i:05d}.DAT", "wb") as f:
        f.write(pool[at:at + size])
for i in range(20):
    with open(f"{dirs[(i * 10) % len(dirs)]}/BIG{i:02d}.BIN", "wb") as f:
        f.write(os.urandom(20_000_000))
PY
echo "tree: $(find "$tree" -type f | wc -l) files, $(find "$tree" -mindepth 1 -type d | wc -l) directories, $(du -sb "$tree" | cut -f1) bytes"

# Warm the page cache so that every contender reads from memory.
find "$tree" -type f -exec cat {} + > /dev/null

run_floor() { "$floor" "$image" "$tree"/* > /dev/null; }
run_mkiso() { "$cli" mkiso "$tree"/* --output "$image" > /dev/null; }
run_genisoimage() { genisoimage -quiet -R -J -o "$image" "$tree"; }

# Seconds of one run, the image removed afterwards.
timed() {
  sync
  local start end
  start=$(date +%s.%N)
  "$@"
  end=$(date +%s.%N)
  rm -f "$image"
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }'
}

# The order turns from round to round so that no contender always follows the same one.
names=(floor mkiso genisoimage)
declare -A times=([floor]="" [mkiso]="" [genisoimage]="")
for round in $(seq "$rounds"); do
  for i in 0 1 2; do
    name=${names[$(((round + i) % 3))]}
    t=$(timed "run_$name")
    times[$name]+="$t "
    printf 'round %d  %-12s %6.3f s\n' "$round" "$name" "$t"
  done
done

# A check that the image is whole: every file and directory listed by an independent reader.
run_mkiso
listed=$(isoinfo -R -f -i "$image" | wc -l)
expected=$(find "$tree" -mindepth 1 | wc -l)
rm -f "$image"
echo "isoinfo lists $listed of $expected entries of the mkiso image"

# Other work on the machine only ever adds time, so each contender's best round is its
# figure; the medians are shown beside them.
best() { tr ' ' '\n' | grep -v '^$' | sort -g | head -1; }
median() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
f=$(echo "${times[floor]}" | best)
m=$(echo "${times[mkiso]}" | best)
g=$(echo "${times[genisoimage]}" | best)
fm=$(echo "${times[floor]}" | median)
mm=$(echo "${times[mkiso]}" | median)
gm=$(echo "${times[genisoimage]}" | median)
echo
printf 'best of %d rounds:  floor %.3f s, mkiso %.3f s, genisoimage %.3f s\n' "$rounds" "$f" "$m" "$g"
printf 'median:            floor %.3f s, mkiso %.3f s, genisoimage %.3f s\n' "$fm" "$mm" "$gm"
speedup=$(ratio "$g" "$m")
overFloor=$(ratio "$m" "$f")
printf 'genisoimage / mkiso = %s (goal >= 1.80; medians %s)\n' "$speedup" "$(ratio "$gm" "$mm")"
printf 'mkiso / floor       = %s (goal <= 1.25; medians %s)\n' "$overFloor" "$(ratio "$mm" "$fm")"
printf 'genisoimage / floor = %s (medians %s)\n' "$(ratio "$g" "$f")" "$(ratio "$gm" "$fm")"
status=0
[[ $listed -eq $expected ]] || status=1
awk -v s="$speedup" -v o="$overFloor" 'BEGIN { exit !(s >= 1.8 && o <= 1.25) }' || status=1
exit $status
