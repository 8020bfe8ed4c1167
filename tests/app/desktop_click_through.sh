#!/usr/bin/env bash
# The desktop program as a user meets it: started on an X server of its own with an emulated
# drive, each tool button of the main window opens its window (or its box), which is closed
# again from its title bar, and Exit ends the program cleanly.
# Usage: desktop_click_through.sh KESTRALUNE KESTRALUNE-CLI X11-CLOSE-WINDOW
# Exit status 77 (a skip for ctest) when Xvfb or xdotool is not installed.
set -uo pipefail

readonly kSkip=77
readonly kWait=30       # seconds for a window to show or go, on a slow shared machine
readonly kExitWait=20   # seconds for the program to end after Exit

if [[ ${1:-} != --inside ]]; then
  for tool in xvfb-run Xvfb xdotool; do
    if ! command -v "$tool" >/dev/null; then
      echo "SKIP: $tool is not installed"
      exit "$kSkip"
    fi
  done
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  # Settings, file associations and runtime files stay inside the test.
  export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run"
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  unset QT_QPA_PLATFORM
  "$2" vdisc blank "$work/drive" >/dev/null || {
    echo "FAIL: could not blank the emulated disc"
    exit 1
  }
  xvfb-run -a -s '-screen 0 1024x768x24' bash "$0" --inside "$1" "$3" "$work"
  exit $?
fi

program=$2
closer=$3
work=$4
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The id of the first shown window whose title matches the pattern, once there is one.
wait_for_window() {
  local pattern=$1 id i
  for ((i = 0; i < kWait * 5; ++i)); do
    id=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -n 1)
    if [[ -n $id ]]; then
      echo "$id"
      return 0
    fi
    sleep 0.2
  done
  return 1
}

# True once no window whose title matches the pattern is shown.
wait_for_no_window() {
  local pattern=$1 i
  for ((i = 0; i < kWait * 5; ++i)); do
    [[ -z $(xdotool search --onlyvisible --name "$pattern" 2>/dev/null) ]] && return 0
    sleep 0.2
  done
  return 1
}

main_title='^Kestralune V1\.02'

# Clicks the main window's button at (x, y); expects one of the titles to show, closes it from its
# title bar and waits for it to go and the main window to be back.
click_tool() {
  local name=$1 x=$2 y=$3 titles=$4 main window
  if ! main=$(wait_for_window "$main_title"); then
    fail "$name: the main window is not shown"
    return
  fi
  xdotool mousemove --window "$main" "$x" "$y" click 1
  if ! window=$(wait_for_window "$titles"); then
    fail "$name: no window titled $titles"
    return
  fi
  echo "$name: opened \"$(xdotool getwindowname "$window")\""
  "$closer" "$window" || fail "$name: could not ask the window to close"
  wait_for_no_window "$titles" || fail "$name: the window did not close"
  wait_for_window "$main_title" >/dev/null || fail "$name: the main window did not come back"
}

"$program" --virtual-drive "$work/drive" 2>"$work/stderr" &
pid=$!

if wait_for_window "$main_title" >/dev/null; then
  # The buttons' places in the main window's client area.
  click_tool "Visual Cue" 47 172 '^Visual Cue'
  click_tool "File System Builder" 122 172 '^File System Builder'
  # Until the CD Explorer window is in the program, its button shows a box saying so.
  click_tool "CD Explorer" 197 172 '^(CD Explorer|Information)'
  click_tool "Device Information" 272 172 '^Device Information'
  click_tool "About" 347 172 '^About'
  if main=$(wait_for_window "$main_title"); then
    xdotool mousemove --window "$main" 197 222 click 1
  fi
else
  fail "the main window did not show within $kWait s"
fi

ended=0
for ((i = 0; i < kExitWait * 5; ++i)); do
  if ! kill -0 "$pid" 2>/dev/null; then
    ended=1
    break
  fi
  sleep 0.2
done
if ((ended)); then
  wait "$pid"
  status=$?
  ((status == 0)) || fail "the program ended with status $status"
else
  fail "the program did not end within $kExitWait s of Exit"
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
fi

if grep -qiE 'error|critical|fatal|abort|segmentation' "$work/stderr"; then
  fail "the program reported an error"
fi
if [[ -s $work/stderr ]]; then
  echo "--- the program's standard error:"
  cat "$work/stderr"
fi

((failures == 0)) || exit 1
echo "PASS"
