#!/usr/bin/env bash
# Captures the desktop program's windows into docs/screenshots/ (PNG): the main window as the
# program shows it under Xvfb with an emulated drive, the other windows from their window tests,
# which grab them when KL_GRAB_DIR names a folder. Run after a build: bash tools/screenshots.sh
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
out=docs/screenshots
mkdir -p "$out"
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR="$runtime/run" XDG_CONFIG_HOME="$runtime/config" XDG_DATA_HOME="$runtime/data"
mkdir -m 700 "$XDG_RUNTIME_DIR"
"$build/kestralune-cli" vdisc blank "$runtime/drive" >/dev/null
# Without a window manager the main window, centred on a screen of its own size, is the screen.
xvfb-run -a -s '-screen 0 395x245x24' sh -c \
  '"$1" --virtual-drive "$2" & app=$!; sleep 5; timeout 20 import -window root "$3"; kill $app' \
  sh "$build/kestralune" "$runtime/drive" "$out/main-window.png"
for test in desktop_program_uitest status_window_uitest device_information_uitest \
  file_system_builder_uitest visual_cue_window_uitest drive_selector_dialog_uitest \
  file_sector_browser_window_uitest cd_explorer_window_uitest track_browser_window_uitest \
  built_in_drive_uitest; do
  KL_GRAB_DIR="$out" QT_QPA_PLATFORM=offscreen KL_FIXTURES="$PWD/tests/fixtures" \
    "$build/$test" >/dev/null
done
# The windows once more with larger text, as a user with a larger screen font or a scaled
# desktop sees them: at 1.5 x scale and at 144 dpi, under Xvfb. Nothing may be cut off.
for setting in QT_SCALE_FACTOR=1.5 QT_FONT_DPI=144; do
  larger="$out/${setting//[=.]/-}"
  mkdir -p "$larger"
  for test in desktop_program_uitest status_window_uitest file_system_builder_uitest \
    visual_cue_window_uitest drive_selector_dialog_uitest; do
    env "$setting" KL_GRAB_DIR="$larger" QT_QPA_PLATFORM=xcb KL_FIXTURES="$PWD/tests/fixtures" \
      xvfb-run -a -s '-screen 0 1280x800x24' "$build/$test" >/dev/null ||
      echo "$test did not pass with $setting on X: its pictures may be missing" >&2
  done
done
ls -R "$out"
