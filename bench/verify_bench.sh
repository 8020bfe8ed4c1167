#!/bin/sh
# Image verification against the single-sector check speed, side by side in one run.
#
#   sh bench/verify_bench.sh BUILD_DIR [MEGABYTES] [ROUNDS]
#
# Writes a raw Mode 1 image of MEGABYTES (default 700) into a temporary folder. Each of ROUNDS
# rounds (default 5) measures the public Mode 1 sector check of sector_codes_bench and right
# after it times `kestralune-cli verify` on the image (best of three; the image is in the page
# cache after it has been written), so that both figures of a round see the machine in the
# same state. Goal: the verification runs at no less than 0.8 x the single-sector check speed;
# the median round's ratio is the result. A second ratio leaves out what the command costs
# before and after any scan (start-up, import, threads, exit), measured as the time of the same
# command on a one-sector image: that is the scan's own speed.
set -eu
build=${1:?usage: verify_bench.sh BUILD_DIR [MEGABYTES] [ROUNDS]}
megabytes=${2:-700}
rounds=${3:-5}
for tool in layout_image_tool sector_codes_bench best_time_tool kestralune-cli; do
  [ -x "$build/$tool" ] || { echo "missing $build/$tool (build with -DKL_WITH_BENCH=ON)" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
sectors=$((megabytes * 1000000 / 2352))
bytes=$((sectors * 2352))
"$build/layout_image_tool" "$work/image.bin" "$work/image.cue" "$sectors"
"$build/layout_image_tool" "$work/one.bin" "$work/one.cue" 1
printf 'image: %d MB (%d raw Mode 1 sectors)\n' $((bytes / 1000000)) "$sectors"
printf 'round  sector check (1 core)  verify (wall, best of 3)  CPU s  ratio  fixed s  scan ratio\n'

round=1
: >"$work/ratios"
while [ "$round" -le "$rounds" ]; do
  "$build/sector_codes_bench" --benchmark_filter='^Mode1Check/public$' \
    --benchmark_out="$work/check.csv" --benchmark_out_format=csv >/dev/null 2>&1
  check=$(awk -F, '/^"Mode1Check\/public"/ { print $6 }' "$work/check.csv")
  # Timed by a small program rather than the shell: at these speeds the forks of a shell timer
  # are a measurable part of the run.
  "$build/best_time_tool" 3 "$work/run.log" "$build/kestralune-cli" verify "$work/image.cue" \
    >"$work/time" || { echo "verification failed" >&2; cat "$work/run.log" >&2; exit 1; }
  tail -n 1 "$work/run.log" | grep -q 'Verification complete' ||
    { echo "verification failed" >&2; cat "$work/run.log" >&2; exit 1; }
  read -r wall cpu <"$work/time"
  "$build/best_time_tool" 5 "$work/one.log" "$build/kestralune-cli" verify "$work/one.cue" \
    >"$work/time" || { echo "verification failed" >&2; cat "$work/one.log" >&2; exit 1; }
  read -r fixed fixedCpu <"$work/time"
  awk -v round="$round" -v bytes="$bytes" -v t="$wall" -v cpu="$cpu" -v check="$check" \
    -v fixed="$fixed" 'BEGIN {
    verify = bytes / t / 1e6; single = check / 1e6; scan = bytes / (t - fixed) / 1e6
    printf "%5d  %14.1f MB/s  %13.1f MB/s (%.3f s)  %.3f  %5.2f  %7.3f  %10.2f\n", round, single,
      verify, t, cpu, verify / single, fixed, scan / single
  }' | tee -a "$work/rounds"
  round=$((round + 1))
done
sort -n -k 9 "$work/rounds" | awk -v n="$rounds" 'NR == int((n + 1) / 2) {
  printf "median ratio, whole command (wall clock): %.2f  (goal >= 0.80)\n", $9
}'
sort -n -k 11 "$work/rounds" | awk -v n="$rounds" 'NR == int((n + 1) / 2) {
  printf "median ratio, scan alone (wall clock):    %.2f\n", $11
}'
