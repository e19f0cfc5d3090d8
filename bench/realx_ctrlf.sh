#!/usr/bin/env bash
# Ctrl+F followed at once by a name, typed through a real X server with a
# window manager on a busy processor: the whole name must be in the find box
# every time. Not part of CI (it needs an X server, a window manager and
# xdotool, and takes minutes); run it by hand after a change to how windows
# take the keyboard:
#
#   bash bench/realx_ctrlf.sh [build folder] [tries per speed]
#
# Needs the Debian packages xvfb, openbox, xdotool and xclip. The program,
# the X server and the window manager share two cores with two busy loops of
# a higher priority (nice -5 against 0), standing in for a slow window
# manager, a compositor or another program. Each try presses Ctrl+F in the
# main window and types a name at 0, 15 and 125 ms a key in one xdotool
# command, waits for the keys to arrive (bounded), then copies the find box
# (Ctrl+A, Ctrl+C) and reads it back from the clipboard; Escape closes the
# find window. Prints each miss and a count per speed; exits non-zero on a
# miss or when the program could not be driven.
set -uo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$here/build}" && pwd)"
tries="${2:-30}"
for tool in Xvfb openbox xdotool xclip taskset; do
  command -v "$tool" >/dev/null || { echo "realx_ctrlf: $tool is missing (apt-get install xvfb openbox xdotool xclip)" >&2; exit 2; }
done
[ -x "$build/src/plotward" ] && [ -f "$build/share/sample.cmf" ] || { echo "realx_ctrlf: build plotward first" >&2; exit 2; }

work="$(mktemp -d)"
pids=()
finish() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT

display=":$((90 + $$ % 100))"
export DISPLAY="$display"
taskset -c 0,1 Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
taskset -c 0,1 openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
sleep 1

cp "$build/share/sample.cmf" "$work/hill.cmf"
# Every prompt of the run is answered here; the map font check comes where
# the machine has no Arial.
: >"$work/answers"
if ! fc-match Arial | grep -qi "arial\|liberation sans\|nimbus sans"; then
  echo 'Message|MAP FONT INVALID|OK' >>"$work/answers"
fi
QT_QPA_PLATFORM=xcb PLOTWARD_PROMPTS="$work/answers" taskset -c 0,1 "$build/src/plotward" "$work/hill.cmf" \
  >"$work/plotward.log" 2>&1 &
program=$!
pids+=("$program")

# Waits (at most ~$2 tenths of a second) for a window whose name matches $1.
window_named() {
  for _ in $(seq "${2:-100}"); do
    id="$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1)"
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

main="$(window_named 'Select Table Form' 300)" || { echo "realx_ctrlf: the main window never came" >&2; cat "$work/plotward.log" >&2; exit 1; }

# The busy loops, above the program in priority, on the same two cores.
for _ in 1 2; do
  nice -n -5 taskset -c 0,1 sh -c 'while :; do :; done' &
  pids+=($!)
done

names=(Osgood1 Brennan9 Pruitt8 Osgood13 Hartwell Kowalski7)
failed=0
for delay in 0 15 125; do
  whole=0
  for t in $(seq "$tries"); do
    name="${names[$((t % ${#names[@]}))]}"
    xdotool windowactivate --sync "$main" 2>/dev/null
    sleep 0.3
    keys=(ctrl+f)
    for ((i = 0; i < ${#name}; i++)); do keys+=("${name:i:1}"); done
    xdotool key --clearmodifiers --delay "$delay" "${keys[@]}"
    find="$(window_named ' Find$' 100)" || { echo "try $t at $delay ms: the find window never came"; failed=1; continue; }
    # A few seconds for the keys to arrive on a busy machine.
    sleep 2
    printf '' | xclip -selection clipboard -i
    xdotool key --window "$find" --clearmodifiers ctrl+a ctrl+c 2>/dev/null || xdotool key --clearmodifiers ctrl+a ctrl+c
    got=""
    for _ in $(seq 30); do
      got="$(timeout 2 xclip -selection clipboard -o 2>/dev/null)"
      [ -n "$got" ] && break
      sleep 0.2
    done
    if [ "$got" = "$name" ]; then
      whole=$((whole + 1))
    else
      echo "try $t at $delay ms a key: typed '$name', the find box held '$got'"
    fi
    xdotool key --clearmodifiers Escape
    for _ in $(seq 100); do xdotool search --onlyvisible --name ' Find$' >/dev/null 2>&1 || break; sleep 0.1; done
  done
  echo "$delay ms a key: $whole of $tries whole"
  [ "$whole" -eq "$tries" ] || failed=1
done
kill -0 "$program" 2>/dev/null || { echo "realx_ctrlf: the program ended" >&2; cat "$work/plotward.log" >&2; failed=1; }
exit "$failed"
