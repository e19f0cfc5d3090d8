#!/usr/bin/env bash
# Keys typed at once after the key that opens a window, through a real X
# server with a window manager on a busy processor: every word typed must be
# whole in the box the new window gives the keyboard, every time. Not part of
# CI (it needs an X server, a window manager and xdotool, and takes minutes);
# run it by hand after a change to how windows take the keyboard:
#
#   bash bench/realx_ctrlf.sh [build folder] [tries per speed] [road ...]
#
# The roads (all when none is named):
#   ctrlf        Ctrl+F in the main window, a name          (0, 15, 125 ms a key)
#   backup       Alt+D B, a folder typed into the backup's folder box
#   restore      Alt+D R, a folder typed into the restore folder picker
#   sort         Alt+E S, "2 Tab 1" into the sort levels (both read back)
#   newdb        Alt+D N, a name into the new database's name box
#   cemetery     Help, the sixth entry (About <cemetery>: the cemetery
#                information), the cemetery's name
#   lottypeadd   the lot type window (Developer > Table Stuff > Lot Types...),
#                Tab Tab to "Add a new lot type" at leisure, then Enter and
#                a type name at once
#   ftp          the FTP window from the special menu (Shift+Ctrl+right click
#                on the background picture, Down, Enter), a host name
#   lotquick     the lot window's Alt+E Q, a last name
#   lotcomments  the lot window's Alt+E C, a word to search the comments for
# (The lot window, once opened with F6, stands in for the main window; F5
# brings the main window back for the roads that start there.)
# The menu roads are typed at 0 and 15 ms a key (REALX_DELAYS overrides).
# Each run has an X server of its own, so runs on other cores
# (REALX_CORES) may go side by side.
#
# Needs the Debian packages xvfb, openbox, xdotool and xclip. The program,
# the X server and the window manager share two cores with two busy loops of
# a higher priority (nice -5 against 0), standing in for a slow window
# manager, a compositor or another program. Each try types the opening keys
# and the text in one xdotool command, waits for the window and for the keys
# to arrive (bounded), then copies the focused box (Ctrl+A, Ctrl+C) and
# reads it back from the clipboard; Escape closes what the try opened.
# Prints each miss and, per road and speed, how many tries kept every word
# whole; exits non-zero on a miss or when the program could not be driven.
set -uo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$here/build}" && pwd)"
tries="${2:-30}"
shift 2 2>/dev/null || shift $#
all_roads=(ctrlf backup restore sort newdb cemetery lottypeadd ftp lotquick lotcomments)
roads=("$@")
[ ${#roads[@]} -gt 0 ] || roads=("${all_roads[@]}")
menu_delays="${REALX_DELAYS:-0 15}"
# The two cores the run shares with its busy loops (REALX_CORES="2,3" lets
# runs of other roads go at the same time on other cores).
cores="${REALX_CORES:-0,1}"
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
taskset -c "$cores" Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
taskset -c "$cores" openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
sleep 1

cp "$build/share/sample.cmf" "$work/hill.cmf"
# The program asks its own questions in real windows here (the new
# database's name box is one of the roads); the map font notice, where the
# machine has no Arial, is answered below. Developer mode shows the lot type
# window's menu item. The program's home and temp folders are the run's own
# (a running copy locks the work folder it keeps in the temp folder).
export HOME="$work/home" TMPDIR="$work/tmp"
mkdir -p "$HOME" "$TMPDIR"
QT_QPA_PLATFORM=xcb taskset -c "$cores" "$build/src/plotward" /OPT D "$work/hill.cmf" >"$work/plotward.log" 2>&1 &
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
# Waits (at most ~$2 tenths of a second) until no window matches $1.
window_gone() {
  for _ in $(seq "${2:-50}"); do
    xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  return 1
}

main="$(window_named 'Select Table Form' 300)"
if [ -z "$main" ]; then
  # The map font notice comes first where the machine lacks the font.
  xdotool key --clearmodifiers Return
  main="$(window_named 'Select Table Form' 300)" || { echo "realx_ctrlf: the main window never came" >&2; cat "$work/plotward.log" >&2; exit 1; }
fi

# The busy loops, above the program in priority, on the same two cores.
for _ in 1 2; do
  nice -n -5 taskset -c "$cores" sh -c 'while :; do :; done' &
  pids+=($!)
done

# What the focused box of the active window holds (Ctrl+A, Ctrl+C).
focused_text() {
  # xclip stays behind as the clipboard's owner: not on the caller's output,
  # which would wait for it.
  printf '' | xclip -selection clipboard -i >/dev/null 2>&1
  xdotool key --clearmodifiers ctrl+a ctrl+c
  local got=""
  for _ in $(seq 30); do
    got="$(timeout 2 xclip -selection clipboard -o 2>/dev/null)"
    [ -n "$got" ] && break
    sleep 0.2
  done
  printf '%s' "$got"
}

# Closes the windows named $1 (Escape; a question it asks on the way is
# answered by its Escape button too), each made active first.
close_window() {
  local id
  for _ in $(seq 8); do
    window_gone "$1" 10 && return 0
    id="$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -1)"
    [ -n "$id" ] && timeout 5 xdotool windowactivate --sync "$id" 2>/dev/null
    xdotool key --clearmodifiers Escape
  done
  window_gone "$1" 30
}
# Closes whatever a try left open besides the main and lot windows (a
# question, a help window, a second picker), so the next try starts clean.
close_others() {
  local id name left
  for _ in $(seq 10); do
    left=""
    for id in $(xdotool search --onlyvisible --name . 2>/dev/null); do
      name="$(xdotool getwindowname "$id" 2>/dev/null)"
      case "$name" in
        *'Select Table Form' | *' Lot Form' | '') ;;
        *) left="$id" ;;
      esac
    done
    [ -z "$left" ] && return 0
    timeout 5 xdotool windowactivate --sync "$left" 2>/dev/null
    xdotool key --clearmodifiers Escape
    sleep 1
  done
  return 1
}

# The key names xdotool types for a text: its characters; "\t" as Tab.
keys_for() {
  local text="$1" i c
  for ((i = 0; i < ${#text}; i++)); do
    c="${text:i:1}"
    case "$c" in
      $'\t') echo Tab ;;
      ' ') echo space ;;
      /) echo slash ;;
      -) echo minus ;;
      .) echo period ;;
      *) echo "$c" ;;
    esac
  done
}

lot=""
# The main window shown and active: where the lot window stands in for it,
# F5 there brings it back.
main_window() {
  if ! xdotool search --onlyvisible --name 'Select Table Form$' >/dev/null 2>&1; then
    lot="$(xdotool search --onlyvisible --name ' Lot Form$' 2>/dev/null | head -1)"
    [ -n "$lot" ] && timeout 5 xdotool windowactivate --sync "$lot" 2>/dev/null
    xdotool key --clearmodifiers F5
    window_named 'Select Table Form$' 50 >/dev/null
  fi
  timeout 5 xdotool windowactivate --sync "$main" 2>/dev/null
}
# The lot window (F6 from the main window), opened once and kept.
lot_window() {
  lot="$(xdotool search --onlyvisible --name ' Lot Form$' 2>/dev/null | head -1)"
  [ -n "$lot" ] && return 0
  main_window
  sleep 0.3
  xdotool key --clearmodifiers F6
  lot="$(window_named ' Lot Form$' 100)"
}

# One try of a road: activates the window it starts from ($1: main or
# lot; menu: a pop-up menu is up already), types the opening keys ($2, space-separated key names) and the text
# ($3) in one command at $delay ms a key, waits for the window named $4,
# reads the focused box and compares it with $5; $6: the keys that read a
# second box after the first (sort), "" for none, with $7 what it holds.
# Sets the result in `kept` (1 or 0) and says a miss.
kept=0
try_road() {
  local from="$1" open="$2" text="$3" title="$4" want="$5" second="${6:-}" want2="${7:-}"
  kept=0
  if [ "$from" = lot ]; then
    lot_window || { echo "  the lot window never came"; return; }
    timeout 5 xdotool windowactivate --sync "$lot" 2>/dev/null
  elif [ "$from" = main ]; then
    main_window
  fi
  sleep 0.3
  # shellcheck disable=SC2086
  xdotool key --clearmodifiers --delay "$delay" $open $(keys_for "$text")
  local w
  w="$(window_named "$title" 100)" || { echo "  $road at $delay ms: the window '$title' never came"; return; }
  # A few seconds for the keys to arrive on a busy machine.
  sleep 2
  local got got2=""
  got="$(focused_text)"
  if [ -n "$second" ]; then
    # shellcheck disable=SC2086
    xdotool key --clearmodifiers $second
    sleep 0.3
    got2="$(focused_text)"
  fi
  # Boxes that start with a blank keep it before what was typed.
  got="$(printf '%s' "$got" | sed 's/^ *//;s/ *$//')"
  got2="$(printf '%s' "$got2" | sed 's/^ *//;s/ *$//')"
  if [ "$got" = "$want" ] && [ "$got2" = "$want2" ]; then
    kept=1
  else
    echo "  $road at $delay ms: typed '${text//$'\t'/<Tab>}', the box held '$got'${second:+ and '$got2'}"
  fi
  close_window "$title"
}

failed=0
report=()
for road in "${roads[@]}"; do
  delays="$menu_delays"
  [ "$road" = ctrlf ] && delays="0 15 125"
  for delay in $delays; do
    whole=0
    for t in $(seq "$tries"); do
      case "$road" in
        ctrlf)
          names=(Osgood1 Brennan9 Pruitt8 Osgood13 Hartwell Kowalski7)
          name="${names[$((t % ${#names[@]}))]}"
          try_road main "ctrl+f" "$name" ' Find$' "$name"
          ;;
        backup)
          try_road main "alt+d b" "/tmp/bk$t" ' Backup$' "/tmp/bk$t"
          ;;
        sort)
          try_road main "alt+e s" $'2\t1' '^Sort$' "1" "shift+Tab" "2"
          ;;
        restore)
          try_road main "alt+d r" "/tmp/rs$t" '^Specify restore folder$' "/tmp/rs$t"
          # A box the cancelled pick leads to, if any.
          close_window '^Sample Hill$'
          ;;
        newdb)
          try_road main "alt+d n" "north$t" '^Sample Hill$' "north$t"
          # The cancelled name is answered "can not be spaces".
          close_window '^Sample Hill$'
          ;;
        cemetery)
          try_road main "alt+h Down Down Down Down Down Return" "Sample Hill North" ' Cemetery Information$' \
            "Sample Hill North"
          ;;
        lotquick)
          try_road lot "alt+e q" "Hartwell" ' Quick Name Find$' "Hartwell"
          ;;
        lotcomments)
          try_road lot "alt+e c" "granite" ' Comment Search$' "granite"
          ;;
        lottypeadd)
          # The lot type window, then Tab Tab to its Add button at leisure;
          # Enter on it and the name at once are the road.
          main_window
          sleep 0.3
          xdotool key --clearmodifiers alt+p t Down Down Down Down Down Down Down Down Down Return
          if sel="$(window_named ' Select Lot Type$' 100)"; then
            sleep 1
            xdotool key --clearmodifiers Tab Tab
            sleep 0.5
            # shellcheck disable=SC2046
            xdotool key --clearmodifiers --delay "$delay" Return $(keys_for "Urn$t")
            if window_named 'LtypeChangeFormFunction Lot Type$' 100 >/dev/null && sleep 2; then
              got="$(focused_text)"
              kept=0
              [ "$got" = "Urn$t" ] && kept=1 || echo "  $road at $delay ms: typed 'Urn$t', the box held '$got'"
              close_window 'LtypeChangeFormFunction Lot Type$'
            else
              kept=0
              echo "  $road at $delay ms: the lot type edit window never came"
            fi
            close_window ' Select Lot Type$'
          else
            kept=0
            echo "  $road at $delay ms: the lot type window never came"
          fi
          ;;
        ftp)
          # The special menu comes up at a Shift+Ctrl right click on the map.
          geometry="$(xdotool getwindowgeometry --shell "$main")"
          height="$(sed -n 's/^HEIGHT=//p' <<<"$geometry")"
          main_window
          sleep 0.3
          # The background picture's foot, below the map boxes.
          xdotool mousemove --window "$main" 60 $((height - 64))
          xdotool keydown shift keydown ctrl click 3 keyup ctrl keyup shift
          sleep 0.5
          try_road menu "Down Return" "ftp$t.example" ' FTP$' "ftp$t.example"
          ;;
        *)
          echo "realx_ctrlf: no road '$road'" >&2
          exit 2
          ;;
      esac
      close_others || echo "  $road at $delay ms: a window stayed open after the try"
      whole=$((whole + kept))
      kill -0 "$program" 2>/dev/null || { echo "realx_ctrlf: the program ended" >&2; cat "$work/plotward.log" >&2; exit 1; }
    done
    line="$road at $delay ms a key: $whole of $tries whole"
    echo "$line"
    report+=("$line")
    [ "$whole" -eq "$tries" ] || failed=1
  done
done
echo "---"
printf '%s\n' "${report[@]}"
exit "$failed"
