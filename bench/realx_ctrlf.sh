#!/usr/bin/env bash
# Keys typed at once after the key that opens a window, through a real X
# server with a window manager on a busy processor: every word typed must be
# whole in the box the new window gives the keyboard, every time, a box's
# own text replaced by it; and keys typed before a question was on the
# screen never answer it, nor does a plain letter run a command. Not part of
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
#   lotclick     a double click on the lot window's empty owner row, a
#                first name (a window a click opens takes it as one a key
#                opens)
# The question roads, each judged by what it left (the database saved
# after the try, the windows up) and not by how long anything took:
#   recordadd    the record form of the lot window's third owner row
#                (double click), Alt+A and a name typed on at once or after
#                a pause (0, 0.15, 0.3, 0.45 s in turn, where a clerk
#                typing on may meet the question "ADD WITHOUT CHANGING
#                ..." shown): the form stays, and once the question is
#                cancelled the saved database holds the lot's records as
#                before
#   cemeteryesc  the cemetery information, a new sexton name, then Escape
#                and a name typed on: "Do you want to save the changes
#                you made?" is up, unanswered, over the window; once
#                answered No, the saved database holds no such name
#   restorelist  Alt+D R, the folder of a backup made first, Return Return:
#                the list of backups is up and the database file untouched
#   letters      plain letters typed at the main window after a window
#                its menus opened by the keyboard has closed: no menu
#                opens and no window comes
#   labelsesc    Alt+D L and a word typed at once: no menu comes over the
#                labels window, and its Escape closes it
# (The lot window, once opened with F6, stands in for the main window; F5
# brings the main window back for the roads that start there.)
# The menu and question roads are typed at 0 and 15 ms a key (REALX_DELAYS overrides).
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
all_roads=(ctrlf backup restore sort newdb cemetery lottypeadd ftp lotquick lotcomments lotclick
           recordadd cemeteryesc restorelist letters labelsesc)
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
# The program's windows shown, one "id name" a line; a menu or another
# pop-up has no title of its own (its name is the program's, or none).
shown_windows() {
  local id
  for id in $(xdotool search --onlyvisible --classname '^plotward$' 2>/dev/null); do
    printf '%s %s\n' "$id" "$(xdotool getwindowname "$id" 2>/dev/null)"
  done
}
popup_up() { shown_windows | grep -qE '^[0-9]+ (plotward)?$'; }
# Closes whatever a try left open besides the main and lot windows (a
# question, a help window, a second picker, a menu), so the next try starts
# clean; a window that Escape does not close is closed as the window
# manager closes it.
close_others() {
  local id name left n
  for n in $(seq 12); do
    if popup_up; then
      xdotool key --clearmodifiers Escape
      sleep 0.5
      continue
    fi
    left=""
    for id in $(xdotool search --onlyvisible --name . 2>/dev/null); do
      name="$(xdotool getwindowname "$id" 2>/dev/null)"
      case "$name" in
        *'Select Table Form' | *' Lot Form' | '' | plotward) ;;
        *) left="$id" ;;
      esac
    done
    [ -z "$left" ] && return 0
    timeout 5 xdotool windowactivate --sync "$left" 2>/dev/null
    if [ "$n" -lt 8 ]; then xdotool key --clearmodifiers Escape; else xdotool key --clearmodifiers alt+F4; fi
    sleep 1
  done
  return 1
}

# The database saved (Ctrl+S in the active window, main or lot): waits
# (bounded) until the file has been written again and the saved notice
# has gone.
save_database() {
  local before
  before="$(stat -c %y "$work/hill.cmf" 2>/dev/null)"
  xdotool key --clearmodifiers ctrl+s
  for _ in $(seq 100); do
    [ "$(stat -c %y "$work/hill.cmf" 2>/dev/null)" != "$before" ] && break
    sleep 0.1
  done
  sleep 0.5
  close_window ' Data Base Saved$' >/dev/null
}
# The records of lot 101 in the saved database (the grave table's rows
# read "first,last,lot,grave,type,...", the type one letter or none).
lot_rows() { strings "$work/hill.cmf" | grep -cE '^([^,]*,){2}101,[^,]*,[A-Z]?,'; }

# The pause before the name typed on after a question's key, in turn.
pause_for() { printf '0.%02d' $((($1 % 4) * 15)); }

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
  if [ "$got" = "$want" ] && [ "$got2" = "$want2" ]; then
    kept=1
  else
    echo "  $road at $delay ms: typed '${text//$'\t'/<Tab>}', the box held '$got'${second:+ and '$got2'}"
  fi
  close_window "$title"
}

# A double click on the lot window's fourth owner row (empty in lot 101)
# opens the record form; the first name typed at once must be whole in its
# first box.
# shellcheck disable=SC2046  # the key names split on purpose
road_lotclick() {
  kept=0
  lot_window || { echo "  $road at $delay ms: the lot window never came"; return; }
  timeout 5 xdotool windowactivate --sync "$lot" 2>/dev/null
  sleep 0.3
  xdotool mousemove --window "$lot" 70 128 click --repeat 2 1 \
    key --clearmodifiers --delay "$delay" $(keys_for "Rec$t")
  window_named ' Update Fields$' 100 >/dev/null || { echo "  $road at $delay ms: the record form never came"; return; }
  sleep 2
  local got
  got="$(focused_text)"
  if [ "$got" = "Rec$t" ]; then
    kept=1
  else
    echo "  $road at $delay ms: typed 'Rec$t', the box held '$got'"
  fi
  close_window ' Update Fields$'
}

# The question roads. Each sets `kept` (1: the try held) and says a miss.

# The record form of the lot window's third owner row, Alt+A and a name
# typed on; no record may be added: the form stays, and once the question
# is cancelled the saved database holds lot 101's records as before the
# try. (Whether the question is still up is told: a key typed after it
# was shown may answer it.)
# shellcheck disable=SC2046  # the key names split on purpose
road_recordadd() {
  local pause before after
  pause="$(pause_for "$t")"
  kept=0
  lot_window || { echo "  $road at $delay ms: the lot window never came"; return; }
  timeout 5 xdotool windowactivate --sync "$lot" 2>/dev/null
  save_database
  before="$(lot_rows)"
  # Daniel Hartwell's reservation, the owners' third row.
  xdotool mousemove --window "$lot" 70 112 click --repeat 2 1
  window_named ' Update Fields$' 100 >/dev/null || { echo "  $road at $delay ms: the record form never came"; return; }
  sleep 1
  xdotool key --clearmodifiers --delay "$delay" alt+a sleep "$pause" \
    key --clearmodifiers --delay "$delay" $(keys_for "Kelly Young")
  sleep 2.5
  local asked=0 form=0
  xdotool search --onlyvisible --name '^Sample Hill$' >/dev/null 2>&1 && asked=1
  xdotool search --onlyvisible --name ' Update Fields$' >/dev/null 2>&1 && form=1
  # Cancelled, and the form left as it is.
  close_window '^Sample Hill$'
  close_window ' Update Fields$'
  close_others
  timeout 5 xdotool windowactivate --sync "$lot" 2>/dev/null
  save_database
  after="$(lot_rows)"
  if [ "$form" = 1 ] && [ "$after" = "$before" ]; then
    kept=1
  else
    echo "  $road at $delay ms, $pause s after Alt+A: question up $asked, form up $form, lot 101's records $before then $after"
  fi
  [ "$asked" = 1 ] || asked_away=$((asked_away + 1))
}

# Opens the cemetery information from the Help menu at leisure; says so and
# fails when it never comes.
open_cemetery_information() {
  xdotool key --clearmodifiers alt+h Down Down Down Down Down Return
  window_named ' CEMETERY INFORMATION$' 100 >/dev/null || { echo "  $road at $delay ms: the cemetery information never came"; return 1; }
  sleep 1
}

# The cemetery information, a new sexton name typed at leisure, then Escape
# and a name typed on: the question must wait over the window; answered
# No, the saved database must not hold the new name.
# shellcheck disable=SC2046  # the key names split on purpose
road_cemeteryesc() {
  local sexton="Quill${t}at${delay}ms"
  kept=0
  main_window
  sleep 0.3
  open_cemetery_information || return
  xdotool key --clearmodifiers Tab
  sleep 0.3
  xdotool key --clearmodifiers $(keys_for "$sexton")
  sleep 0.5
  xdotool key --clearmodifiers --delay "$delay" Escape $(keys_for "Anne Nye")
  sleep 2.5
  local asked=0 window=0 saved
  xdotool search --onlyvisible --name '^Sample Hill$' >/dev/null 2>&1 && asked=1
  xdotool search --onlyvisible --name ' CEMETERY INFORMATION$' >/dev/null 2>&1 && window=1
  # No (the question's Escape), then whatever is left.
  close_window '^Sample Hill$'
  close_window ' CEMETERY INFORMATION$'
  close_others
  main_window
  save_database
  saved="$(strings "$work/hill.cmf" | grep -c "$sexton")"
  if [ "$asked" = 1 ] && [ "$window" = 1 ] && [ "$saved" = 0 ]; then
    kept=1
  else
    echo "  $road at $delay ms: question up $asked, window up $window, '$sexton' saved $saved"
  fi
}

# A backup of the database in $work/bk (for restorelist), made once, at
# leisure.
made_backup=""
# shellcheck disable=SC2046  # the key names split on purpose
make_backup() {
  [ -n "$made_backup" ] && return 0
  mkdir -p "$work/bk"
  main_window
  sleep 0.3
  xdotool key --clearmodifiers alt+d b
  window_named ' Backup$' 100 >/dev/null || return 1
  sleep 1
  xdotool key --clearmodifiers $(keys_for "$work/bk") Return
  # "BACKUP COMPLETE", then the zip alert; then the backup window's Cancel.
  for _ in 1 2; do
    window_named '^Sample Hill$' 100 >/dev/null || break
    sleep 0.5
    close_window '^Sample Hill$'
  done
  close_window ' Backup$'
  close_others
  ls "$work"/bk/*/.plotward-backup >/dev/null 2>&1 && made_backup=1
}

# Alt+D R, the backup's folder and Return Return typed at once: the list of
# backups must be up and the database file as it was.
# shellcheck disable=SC2046  # the key names split on purpose
road_restorelist() {
  local before after
  kept=0
  make_backup || { echo "  $road: no backup could be made"; return; }
  main_window
  sleep 0.3
  before="$(stat -c '%i %s %y' "$work/hill.cmf")"
  xdotool key --clearmodifiers --delay "$delay" alt+d r $(keys_for "$work/bk") Return Return
  local listed=0
  window_named ' Restore$' 100 >/dev/null && sleep 2.5 &&
    xdotool search --onlyvisible --name ' Restore$' >/dev/null 2>&1 && listed=1
  after="$(stat -c '%i %s %y' "$work/hill.cmf")"
  local others
  others="$(shown_windows | grep -cvE ' Select Table Form$| Restore$')"
  close_window ' Restore$'
  close_others
  if [ "$listed" = 1 ] && [ "$before" = "$after" ] && [ "$others" = 0 ]; then
    kept=1
  else
    echo "  $road at $delay ms: list up $listed, other windows $others, database file ${before} then ${after}"
  fi
}

# Plain letters typed at the main window, after a window its menus opened
# by the keyboard has closed: no menu may open and no window come.
# shellcheck disable=SC2046  # the key names split on purpose
road_letters() {
  local words=(e dn en edn) word
  word="${words[$((t % ${#words[@]}))]}"
  kept=0
  main_window
  sleep 0.3
  open_cemetery_information || return
  close_window ' CEMETERY INFORMATION$'
  sleep 0.3
  xdotool key --clearmodifiers Escape
  sleep 0.5
  # (The pointer away from the map, where it would show a tip.)
  xdotool mousemove 1279 1023
  xdotool key --clearmodifiers --delay "$delay" $(keys_for "$word")
  sleep 2.5
  local left
  left="$(shown_windows | grep -v ' Select Table Form$' | cut -d' ' -f2- | tr '\n' '|')"
  if [ -z "$left" ]; then
    kept=1
  else
    echo "  $road at $delay ms: '$word' typed at the main window left up: ${left//plotward/(a menu)}"
  fi
}

# Alt+D L and a word typed at once: no menu may come over the labels
# window, and its Escape must close it.
# shellcheck disable=SC2046  # the key names split on purpose
road_labelsesc() {
  kept=0
  main_window
  sleep 0.3
  xdotool key --clearmodifiers --delay "$delay" alt+d l $(keys_for "Osgood$t")
  window_named ' Print Labels$' 100 >/dev/null || { echo "  $road at $delay ms: the labels window never came"; return; }
  sleep 2.5
  local menu=0 closed=0
  popup_up && menu=1
  if [ "$menu" = 0 ]; then
    timeout 5 xdotool windowactivate --sync "$(xdotool search --onlyvisible --name ' Print Labels$' | head -1)" 2>/dev/null
    xdotool key --clearmodifiers Escape
    window_gone ' Print Labels$' 30 && closed=1
  fi
  close_others
  if [ "$menu" = 0 ] && [ "$closed" = 1 ]; then
    kept=1
  else
    echo "  $road at $delay ms: a menu over the labels window $menu, closed by Escape $closed"
  fi
}

failed=0
report=()
for road in "${roads[@]}"; do
  delays="$menu_delays"
  [ "$road" = ctrlf ] && delays="0 15 125"
  for delay in $delays; do
    whole=0
    asked_away=0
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
        lotclick | recordadd | cemeteryesc | restorelist | letters | labelsesc)
          "road_$road"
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
    case "$road" in
      recordadd | cemeteryesc | restorelist | letters | labelsesc) line="$road at $delay ms a key: $whole of $tries held" ;;
      *) line="$road at $delay ms a key: $whole of $tries whole" ;;
    esac
    [ "$road" = recordadd ] && line+=" (the question answered by a key typed on: $asked_away)"
    echo "$line"
    report+=("$line")
    [ "$whole" -eq "$tries" ] || failed=1
  done
done
echo "---"
printf '%s\n' "${report[@]}"
exit "$failed"
